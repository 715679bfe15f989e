// The pre-scan's findings about a text file without its screens, for
// `quillet add`: a file of 20000 bytes or more may bring an individual's
// notes to the engine's line limit, and a line of more than 80 characters
// among the first ten will not show well in PAF's note display.
#pragma once

#include <cstdint>

#include "state/run_text.h"

namespace quillet::import {

struct TextWarnings {
  std::uint64_t length = 0;
  bool large = false;       // 20000 bytes or more
  bool long_lines = false;  // a line of more than 80 characters among the first ten
};

// The warnings about `text`: its file's length and its first ten lines.
TextWarnings text_warnings(const state::RunText& text);

}  // namespace quillet::import

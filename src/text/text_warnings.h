// The pre-scan's findings about a text file without its screens, for the
// pre-scan screens and `quillet add`: a file of 20000 bytes or more may
// bring an individual's notes to the engine's line limit, and a line of
// more than 80 characters among the first ten will not show well in PAF's
// note display.
#pragma once

#include <cstdint>

#include "text/run_text.h"

namespace quillet::text {

// A text this long or longer may reach the line limit.
inline constexpr std::uint64_t kSizeWarningBytes = 20000;

struct TextWarnings {
  std::uint64_t length = 0;
  bool large = false;       // 20000 bytes or more
  bool long_lines = false;  // a line of more than 80 characters among the first ten
};

// The warnings about `text`: its file's length (a document's as the DOS
// text file of its lines) and its first ten lines.
TextWarnings text_warnings(const RunText& text);

// True when one of the first ten lines of `text` is longer than PAF's
// note display takes.
bool has_long_line(const RunText& text);

}  // namespace quillet::text

// The text of `quillet add DIR - ...`: standard input, read once and whole
// (as far as a run reads any text) before anything else is asked, so that
// the run's record holds it and `quillet resume` needs no second reading.
#pragma once

#include <istream>
#include <string>

#include "text/run_text.h"
#include "text/text_decoder.h"

namespace quillet::cli {

// The name a text read from standard input goes by in messages.
inline constexpr const char* kStandardInputName = "standard input";

// True when `text`, as given on the command line, names standard input.
inline bool is_standard_input(const std::string& text) { return text == "-"; }

// Reads `in` to its end, or to the most a text file may hold before its
// lines are enough, and decodes it as a text file of `encoding`. Throws
// text::NotTextFile as reading a file would, and when more comes than a
// text file may hold.
text::RunText read_standard_input(std::istream& in, text::TextEncoding encoding);

}  // namespace quillet::cli

// The texts the command table gives: the program's usage (quillet --help),
// with every command's usage and summary, and each command's --help. The
// lines are those of an 80-column terminal.
#pragma once

#include <string>
#include <string_view>

#include "cli/command_table.h"

namespace quillet::cli {

// "Usage: quillet WORD FORM\n", then each further form after "       ".
std::string command_usage(const Command& command);

// The usage, a blank line and the command's help.
std::string command_help(const Command& command);

// What quillet --help prints.
std::string program_usage();

// `text` in lines of at most `width` characters, broken at blanks (a word
// longer than that stands alone), each ended by '\n'.
std::string wrapped(std::string_view text, std::size_t width);

}  // namespace quillet::cli

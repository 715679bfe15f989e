// Texts from a PAF database as the command-line tool prints them: PAF
// stores names and notes in code page 437, the tool writes UTF-8, with
// control bytes shown as the PC shows them (never sent to the terminal as
// controls).
#pragma once

#include <string>
#include <string_view>

#include "paf/file_error.h"

namespace quillet::cli {

// UTF-8 for code page 437 bytes.
std::string display_text(std::string_view cp437);
// A name line as UTF-8, without the blanks at its end that an empty part
// leaves ("SMITH, John " shows as "SMITH, John").
std::string display_name(std::string_view cp437);

// A failure of the machine in words: "could not open pafdb/notes2.dat: No
// such file or directory".
std::string failure_text(const paf::FileError& e);

// `word` as a shell takes it back when pasted into a command: as it is when
// it holds only letters, digits and "_./-+,:@%", else in single quotes.
std::string shell_word(const std::string& word);

}  // namespace quillet::cli

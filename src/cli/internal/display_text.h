// Texts from a PAF database as the command-line tool prints them: PAF
// stores names and notes in code page 437, the tool writes UTF-8, with
// control bytes shown as the PC shows them (never sent to the terminal as
// controls).
#pragma once

#include <string>
#include <string_view>

#include "os/file_error.h"

namespace quillet::cli {

// UTF-8 for code page 437 bytes.
std::string display_text(std::string_view cp437);
// A name line as UTF-8, without the blanks at its end that an empty part
// leaves ("SMITH, John " shows as "SMITH, John").
std::string display_name(std::string_view cp437);

// A failure of the machine in words: "could not open pafdb/notes2.dat: No
// such file or directory", or for a name that is no regular file
// "pafdb/notes2.dat is a FIFO, not a regular file".
std::string failure_text(const os::FileError& e);

}  // namespace quillet::cli

// What a command talks to: standard output for its results, standard error
// for its messages, standard input for a confirmation, and whether each is
// a terminal (which decides between a progress bar and one line per
// individual, and whether to ask at all). Tests hand in string streams.
#pragma once

#include <iosfwd>

#include "os/file_system.h"

namespace quillet::cli {

struct CommandIo {
  std::ostream& out;
  std::ostream& err;
  std::istream& in;
  os::FileSystem& fs;
  bool in_is_terminal = false;
  bool out_is_terminal = false;
  // The width of the terminal on standard output, 0 when it is unknown.
  int out_columns = 0;
  // QUILLET_KEEP as the environment holds it; null when it is not set.
  const char* keep_variable = nullptr;
};

// The documented exit statuses of every command.
inline constexpr int kExitSound = 0;     // done, nothing wrong
inline constexpr int kExitProblems = 1;  // done, but something was refused or damaged
inline constexpr int kExitFailed = 2;    // nothing could be done (or the command line was wrong)

}  // namespace quillet::cli

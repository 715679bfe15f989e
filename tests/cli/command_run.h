// Runs one command of the command-line tool as the program would, with
// string streams in place of the standard ones, and gives back what it
// printed and its exit status.
#pragma once

#include <string>
#include <vector>

#include "os/file_system.h"

namespace quillet::testing {

struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};

// `args` start with the command word. `input` is standard input; with
// `terminal` set, standard input and output count as terminals.
// `keep_variable` is QUILLET_KEEP (null: not set).
CommandResult run_cli(const std::vector<std::string>& args, const std::string& input = {},
                      bool terminal = false);
CommandResult run_cli(os::FileSystem& fs, const std::vector<std::string>& args,
                      const std::string& input = {}, bool terminal = false,
                      const char* keep_variable = nullptr);

}  // namespace quillet::testing

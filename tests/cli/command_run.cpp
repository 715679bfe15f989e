/*
 * Runs a command inside the test's own process, with string streams for the console, and hands
 * back its status and what it printed. The shorter form only adds the real file system.
 */
#include "cli/command_run.h"

#include <sstream>

#include "cli/commands.h"

namespace quillet::testing {

CommandResult run_cli(os::FileSystem& fs, const std::vector<std::string>& args,
                      const std::string& input, bool terminal, const char* keep_variable) {
  std::ostringstream out;
  std::ostringstream err;
  std::istringstream in(input);
  cli::CommandIo io{out, err, in, fs, terminal, terminal};
  // Stands for QUILLET_KEEP; null means it is unset.
  io.keep_variable = keep_variable;
  CommandResult r;
  r.status = cli::run_command(args, io);
  r.out = out.str();
  r.err = err.str();
  return r;
}

CommandResult run_cli(const std::vector<std::string>& args, const std::string& input,
                      bool terminal) {
  const auto fs = os::make_posix_file_system(".");
  return run_cli(*fs, args, input, terminal);
}

}  // namespace quillet::testing

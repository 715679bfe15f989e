// The program entry. Without arguments: the terminal, the console over it,
// the file system of the current directory and the session, then the steps
// from the banner; every end of the steps exits with status 0, and only a
// failure that escapes them (the terminal gone, say) gives 1, with the
// terminal given back and a one-line message on standard error.
//
// Before the first write of each run the files it may change are copied
// into quillet-backups/ in the data directory; --no-backup turns that off.
//
// With a command word first (quillet notes DIR ...), the command-line
// tool runs instead: no terminal backend is built, and the command's own
// exit status is the program's.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "console/console.h"
#include "console/tty_terminal.h"
#include "flow/step_loop.h"
#include "import/run_backups.h"
#include "paf/file_system.h"
#include "state/step.h"

namespace {

int run_command_line(int argc, char** argv) {
  using namespace quillet;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto fs = paf::make_posix_file_system(".");
  cli::CommandIo io{std::cout, std::cerr, std::cin, *fs, ::isatty(0) == 1, ::isatty(1) == 1};
  try {
    const int status = cli::run_command(args, io);
    std::cout.flush();
    return status;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::fprintf(stderr, "quillet: %s\n", e.what());
    return cli::kExitFailed;
  }
}

int run_interactive(bool backups) {
  using namespace quillet;
  const auto fs = paf::make_posix_file_system(".");
  import::RunBackups guard(*fs, "interactive run", backups);
  try {
    console::TtyTerminal terminal;
    console::Console con(terminal);
    state::Session session(con, *fs);
    session.guard = &guard;
    try {
      flow::run_steps(session, state::Step::banner);
    } catch (...) {
      con.refresh();  // leave behind the screen as it stood
      throw;
    }
    con.refresh();  // the last screen is drawn before it is printed on exit
    guard.run_ended();
    if (!guard.failure().empty()) std::fprintf(stderr, "quillet: %s\n", guard.failure().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillet: %s\n", e.what());
    return 1;
  } catch (...) {
    std::fprintf(stderr, "quillet: stopped by an unexpected failure\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A first argument that is not an option names a command (an unknown one
  // is refused by the tool); options are the program's own.
  if (argc > 1 && argv[1][0] != '-') return run_command_line(argc, argv);
  const bool backups = !(argc == 2 && std::string_view(argv[1]) == "--no-backup");
  return run_interactive(backups);
}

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
// exit status is the program's. --help and --version print the usage and
// the version and exit 0; any other option is named on one line of
// standard error, and the program exits 2. Output that could not be
// written (a full disk, a closed standard output) makes the exit status 2
// too: a command whose results were lost has not done its work.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_help.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/keep_option.h"
#include "console/console.h"
#include "console/tty_terminal.h"
#include "flow/step_loop.h"
#include "os/file_system.h"
#include "os/standard_descriptors.h"
#include "run/run_backups.h"
#include "state/step.h"
#include "unicode/printable.h"

namespace {

constexpr int kOutputLost = 2;

// Writes out what is still buffered and returns `status`, or 2 when
// standard output or error could not take everything written to them
// (said on standard error while it can still be written).
int checked_output(int status) {
  std::cout.flush();
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int code = errno;
  if (!flushed || std::ferror(stdout) != 0 || !std::cout.good()) {
    std::fprintf(stderr, "quillet: could not write standard output%s%s\n", code != 0 ? ": " : "",
                 code != 0 ? std::strerror(code) : "");
    status = kOutputLost;
  }
  std::cerr.flush();
  if (std::fflush(stderr) != 0 || std::ferror(stderr) != 0 || !std::cerr.good()) {
    status = kOutputLost;
  }
  return status;
}

// A failure's message, which may name a path holding any byte.
void tell_failure(const char* message) {
  std::fprintf(stderr, "quillet: %s\n", quillet::unicode::printable(message).c_str());
}

int run_command_line(int argc, char** argv) {
  using namespace quillet;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto fs = os::make_posix_file_system(".");
  cli::CommandIo io{std::cout, std::cerr, std::cin, *fs, ::isatty(0) == 1, ::isatty(1) == 1};
  io.keep_variable = std::getenv(cli::kKeepVariable);
  winsize size{};
  if (io.out_is_terminal && ::ioctl(1, TIOCGWINSZ, &size) == 0) io.out_columns = size.ws_col;
  try {
    return checked_output(cli::run_command(args, io));
  } catch (const std::exception& e) {
    std::cout.flush();
    tell_failure(e.what());
    return checked_output(cli::kExitFailed);
  }
}

// The folder the program was started in, for messages about REPEAT.$$$
// there; empty when the system cannot say (it was removed, say).
std::string current_folder() {
  std::vector<char> buf(4096);
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) return buf.data();
    if (errno != ERANGE || buf.size() > (1u << 20)) return {};
    buf.resize(buf.size() * 2);
  }
}

int run_interactive(bool backups, quillet::backup::Keep keep) {
  using namespace quillet;
  const auto fs = os::make_posix_file_system(".");
  run::RunBackups guard(*fs, "interactive run", backups);
  guard.keep(keep);
  // Without a terminal nothing could be done: 2, as a command that could
  // not start exits.
  std::unique_ptr<console::TtyTerminal> tty;
  try {
    tty = std::make_unique<console::TtyTerminal>();
  } catch (const std::exception& e) {
    tell_failure(e.what());
    return 2;
  }
  try {
    console::TtyTerminal& terminal = *tty;
    console::Console con(terminal);
    state::Session session(con, *fs);
    session.guard = &guard;
    session.current_folder = current_folder();
    try {
      flow::run_steps(session, state::Step::banner);
    } catch (...) {
      con.refresh();  // leave behind the screen as it stood
      throw;
    }
    con.refresh();  // the last screen is drawn before it is printed on exit
    // The screens and the lines they leave in the terminal told a failure
    // of a run's end they saw; one seen only here is told here.
    const std::string told = guard.failure();
    guard.run_ended();
    if (!guard.failure().empty()) {
      if (guard.failure() != told) tell_failure(guard.failure().c_str());
      return 1;  // no silent success
    }
  } catch (const std::exception& e) {
    tell_failure(e.what());
    return 1;
  } catch (...) {
    std::fprintf(stderr, "quillet: stopped by an unexpected failure\n");
    return 1;
  }
  return 0;
}

// The interactive program's settings from its options and QUILLET_KEEP.
struct Interactive {
  bool backups = true;
  quillet::backup::Keep keep;
};

// --no-backup or --keep N (--keep=N), each once; nothing, after telling
// why, for anything else.
std::optional<Interactive> interactive_options(int argc, char** argv) {
  using namespace quillet;
  static constexpr cli::KnownOption kOptions[] = {{"--no-backup", "", ""}, cli::kKeepOption};
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string why;
  const std::optional<cli::CommandLine> line = cli::split_command_line(args, kOptions, why);
  if (line && !line->operands.empty()) why = "\"" + line->operands.front() + "\" is no option";
  if (line && why.empty() && line->has("--no-backup") && line->has("--keep")) {
    why = "--keep goes with a backup, not with --no-backup";
  }
  Interactive settings;
  std::optional<backup::Keep> keep;
  if (line && why.empty()) keep = cli::backups_to_keep(*line, std::getenv(cli::kKeepVariable), why);
  if (!why.empty() || !line) {
    std::fprintf(stderr, "quillet: %s; see quillet --help\n", unicode::printable(why).c_str());
    return std::nullopt;
  }
  settings.backups = !line->has("--no-backup");
  settings.keep = *keep;
  return settings;
}

// The program's own options, when the first argument starts with '-'.
// Returns the exit status for --help, --version and anything unknown, or
// nothing when the interactive program is to run (with `settings` set).
std::optional<int> run_option(int argc, char** argv, Interactive& settings) {
  const std::string_view option = argv[1];
  const bool known = option == "--help" || option == "-h" || option == "--version";
  if (argc == 2 && (option == "--help" || option == "-h")) {
    std::fputs(quillet::cli::program_usage().c_str(), stdout);
    return checked_output(0);
  }
  if (argc == 2 && option == "--version") {
    std::printf("quillet %s\n", QUILLET_VERSION);
    return checked_output(0);
  }
  const std::string shown = quillet::unicode::printable(option);
  if (known) {
    std::fprintf(stderr, "quillet: %s takes no arguments; see quillet --help\n", shown.c_str());
    return checked_output(2);
  }
  if (option == "--no-backup" || option.starts_with("--keep")) {
    std::optional<Interactive> chosen = interactive_options(argc, argv);
    if (!chosen) return checked_output(2);
    settings = *chosen;
    return std::nullopt;
  }
  std::fprintf(stderr, "quillet: unknown option \"%s\"; see quillet --help\n", shown.c_str());
  return checked_output(2);
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened: a closed standard descriptor would be given
  // to the first data file opened, and messages written into it.
  if (!quillet::os::open_standard_descriptors()) return 2;
  // A first argument that is not an option names a command (an unknown one
  // is refused by the tool); options are the program's own.
  if (argc > 1 && argv[1][0] != '-') return run_command_line(argc, argv);
  Interactive settings;
  if (argc > 1) {
    if (const std::optional<int> status = run_option(argc, argv, settings)) return *status;
  } else if (const std::optional<Interactive> chosen = interactive_options(argc, argv)) {
    settings = *chosen;  // QUILLET_KEEP alone
  } else {
    return checked_output(2);
  }
  return run_interactive(settings.backups, settings.keep);
}

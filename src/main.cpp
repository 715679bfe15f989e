// The program entry: the terminal, the console over it, the file system of
// the current directory and the session, then the steps from the banner.
// The program takes no arguments and reads no configuration; everything it
// needs is typed at its screens. Every end of the steps exits with status
// 0; only a failure that escapes them (the terminal gone, say) gives 1,
// with the terminal given back and a one-line message on standard error.
#include <cstdio>
#include <exception>

#include "console/console.h"
#include "console/tty_terminal.h"
#include "flow/step_loop.h"
#include "paf/file_system.h"
#include "state/step.h"

int main() {
  using namespace quillet;
  try {
    console::TtyTerminal terminal;
    console::Console con(terminal);
    const auto fs = paf::make_posix_file_system(".");
    state::Session session(con, *fs);
    try {
      flow::run_steps(session, state::Step::banner);
    } catch (...) {
      con.refresh();  // leave behind the screen as it stood
      throw;
    }
    con.refresh();  // the last screen is drawn before it is printed on exit
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillet: %s\n", e.what());
    return 1;
  } catch (...) {
    std::fprintf(stderr, "quillet: stopped by an unexpected failure\n");
    return 1;
  }
  return 0;
}

// A small program over the terminal backend alone, for the end-to-end
// tests of the backend that no screen of quillet can show: it logs every
// key it reads as hexadecimal bytes, one row each, sounds the tone on "t",
// ends on "q" with a last screen, and on "!" fails with an exception that
// ends the program, as main does with one. "b" and "u" block and unblock
// the ending signals, as the note engine does around its writes.
#include <signal.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "console/console.h"
#include "console/tty_terminal.h"

namespace {

std::string hex(const quillet::console::Key& key) {
  std::string s;
  for (char c : key) {
    char b[4];
    std::snprintf(b, sizeof b, " %02x", static_cast<unsigned char>(c));
    s += b;
  }
  return s;
}

}  // namespace

int main() {
  using namespace quillet::console;
  try {
    TtyTerminal terminal;
    Console con(terminal);
    Key last;
    con.clear_screen();
    con.put_line("probe ready");
    con.place_cursor(3, 5);
    con.show_key_prompt({"<", "B", ">right"}, false);
    con.place_cursor(4, 1);
    con.put_text("\x82\xb0\xdb");  // code page 437: e acute, light shade, full block
    for (int n = 0;; ++n) {
      const Key key = con.wait_any_key(last);
      if (key == "q") break;
      if (key == "!") throw std::runtime_error("the probe was told to fail");
      if (key == "t") con.warning_tone();
      if (key == "b" || key == "u") {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
        pthread_sigmask(key == "b" ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
      }
      con.place_cursor(6 + n % 15, 1);
      con.put_text("key" + hex(key) + " #" + std::to_string(n) + "   ");
    }
    con.clear_screen();
    con.place_cursor(2, 3);
    con.put_line("probe done");
    con.refresh();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tty_probe: %s\n", e.what());
    return 1;
  }
  return 0;
}

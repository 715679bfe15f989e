#include "console/internal/tty_restore.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "console/internal/tty_screen_text.h"

namespace quillet::console::tty_restore {
namespace {

// The signals that end the program and so must give the terminal back.
constexpr std::array kSignals = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
                                 SIGSEGV, SIGBUS,  SIGFPE, SIGILL};

constexpr std::size_t kStringMax = 256;

template <std::size_t N>
struct Buffer {
  char text[N];
  volatile sig_atomic_t length = 0;
};
using Prepared = Buffer<kStringMax>;
// An exit note's line ends become CR LF, at most doubling it.
using Note = Buffer<2 * kExitNoteMax>;

int g_fd = -1;
termios g_termios{};
volatile sig_atomic_t g_have_termios = 0;
std::array<struct sigaction, kSignals.size()> g_before{};
std::array<bool, kSignals.size()> g_installed{};

Prepared g_leave;
Prepared g_clear;
Prepared g_bold;
Prepared g_plain;
// Two copies of the exit note, as for the screen text below.
Note g_note[2];
volatile sig_atomic_t g_note_current = 0;

// Two copies of the screen text: the one being written and the one a
// handler may read. g_current names the complete one.
char g_screen[2][kScreenTextMax];
volatile sig_atomic_t g_screen_length[2] = {0, 0};
volatile sig_atomic_t g_current = 0;
volatile sig_atomic_t g_have_screen = 0;

volatile sig_atomic_t g_done = 0;

void write_all(const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(STDOUT_FILENO, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;  // a terminal that is gone takes nothing more
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void prepare(Prepared& p, std::string_view s) {
  p.length = 0;
  const std::size_t n = std::min(s.size(), kStringMax);
  std::memcpy(p.text, s.data(), n);
  p.length = static_cast<sig_atomic_t>(n);
}

// Clears the screen and prints the last screen under it, then the exit
// note if there is one.
void leave_screen_behind() {
  if (g_have_screen) {
    write_all(g_clear.text, static_cast<std::size_t>(g_clear.length));
    const int i = g_current;
    write_all(g_screen[i], static_cast<std::size_t>(g_screen_length[i]));
  }
  const Note& note = g_note[g_note_current];
  if (note.length > 0) write_all(note.text, static_cast<std::size_t>(note.length));
}

sigset_t our_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kSignals) sigaddset(&set, sig);
  return set;
}

extern "C" void on_ending_signal(int sig) {
  const int saved_errno = errno;
  if (!g_done) {
    g_done = 1;
    write_all(g_leave.text, static_cast<std::size_t>(g_leave.length));
    if (g_have_termios) tcsetattr(g_fd, TCSANOW, &g_termios);
    leave_screen_behind();
  }
  // End the program the way the signal would have without us.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  errno = saved_errno;
}

}  // namespace

void begin(int fd) {
  g_fd = fd;
  if (tcgetattr(fd, &g_termios) == 0) g_have_termios = 1;

  struct sigaction act {};
  act.sa_handler = on_ending_signal;
  act.sa_mask = our_signals();  // one handler at a time
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], nullptr, &g_before[i]);
    if (g_before[i].sa_handler == SIG_IGN) continue;  // e.g. SIGHUP under nohup
    g_installed[i] = sigaction(kSignals[i], &act, nullptr) == 0;
  }
}

void set_strings(std::string_view leave_curses, std::string_view clear_screen, TextStyle style) {
  const sigset_t set = our_signals();
  sigset_t old;
  sigprocmask(SIG_BLOCK, &set, &old);
  prepare(g_leave, leave_curses);
  prepare(g_clear, clear_screen);
  // A style string too long to keep whole would leave the terminal bold.
  const bool fits = style.bright_on.size() <= kStyleMax && style.bright_off.size() <= kStyleMax;
  prepare(g_bold, fits ? style.bright_on : std::string_view());
  prepare(g_plain, fits ? style.bright_off : std::string_view());
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void keep_screen(const Grid& grid) {
  const int spare = 1 - g_current;
  const TextStyle style{std::string_view(g_bold.text, static_cast<std::size_t>(g_bold.length)),
                        std::string_view(g_plain.text, static_cast<std::size_t>(g_plain.length))};
  g_screen_length[spare] =
      static_cast<sig_atomic_t>(render_screen_text(grid, g_screen[spare], style));
  g_current = spare;
  g_have_screen = 1;
}

void keep_exit_note(std::string_view note) {
  const int spare = 1 - g_note_current;
  Note& to = g_note[spare];
  to.length = 0;
  // Each line ends in CR LF, the last one included, whatever the
  // terminal's output modes.
  std::size_t n = 0;
  const std::string_view kept = note.substr(0, std::min(note.size(), kExitNoteMax));
  for (const char c : kept) {
    if (c == '\n') to.text[n++] = '\r';
    to.text[n++] = c;
  }
  if (!kept.empty() && kept.back() != '\n') {
    to.text[n++] = '\r';
    to.text[n++] = '\n';
  }
  to.length = static_cast<sig_atomic_t>(n);
  g_note_current = spare;
}

void finish() {
  const sigset_t set = our_signals();
  sigset_t old;
  sigprocmask(SIG_BLOCK, &set, &old);
  if (!g_done) {
    g_done = 1;
    if (g_have_termios) tcsetattr(g_fd, TCSANOW, &g_termios);
    leave_screen_behind();
  }
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (g_installed[i]) sigaction(kSignals[i], &g_before[i], nullptr);
    g_installed[i] = false;
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace quillet::console::tty_restore

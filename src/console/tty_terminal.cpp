#include "console/tty_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/internal/tty_restore.h"

// curses.h comes last: it defines macros (clear, erase, move, refresh) that
// would rewrite names in the headers above.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

namespace quillet::console {
namespace {

// How long the rest of an escape sequence or UTF-8 character may take to
// arrive before what came is taken as it stands (an Esc alone, say), in ms.
constexpr int kSequenceWaitMs = 60;

constexpr short kPlainPair = 1;
constexpr short kBrightPair = 2;

bool g_open = false;  // one terminal at a time

// A window size change wakes the key wait through this pipe: a flag set by
// the handler could be missed by a wait that starts just after it.
int g_winch_pipe[2] = {-1, -1};
struct sigaction g_winch_before {};

extern "C" void on_window_change(int) {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_winch_pipe[1], &byte, 1);
  errno = saved_errno;
}

// Installed before curses starts, so that curses leaves SIGWINCH to us.
void watch_window_size() {
  if (pipe(g_winch_pipe) != 0) throw std::runtime_error("cannot watch the window size");
  for (int fd : g_winch_pipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  struct sigaction act {};
  act.sa_handler = on_window_change;
  sigemptyset(&act.sa_mask);
  act.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &act, &g_winch_before);
}

void unwatch_window_size() {
  sigaction(SIGWINCH, &g_winch_before, nullptr);
  for (int& fd : g_winch_pipe) {
    ::close(fd);
    fd = -1;
  }
}

// True when the window size changed since the last call.
bool window_changed() {
  bool changed = false;
  char buf[64];
  while (::read(g_winch_pipe[0], buf, sizeof buf) > 0) changed = true;
  return changed;
}

bool utf8_codeset() {
  const char* set = nl_langinfo(CODESET);
  return set != nullptr && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
}

// The UTF-8 locale the screen needs: the user's if it is one, else C.UTF-8
// for the character type (the terminal is assumed to speak UTF-8 then too).
bool set_utf8_locale() {
  std::setlocale(LC_ALL, "");
  if (utf8_codeset()) return true;
  std::setlocale(LC_CTYPE, "C.UTF-8");
  return utf8_codeset();
}

std::string capability(const char* name) {
  char* s = tigetstr(name);
  // tigetstr gives (char*)-1 for a name that is no string capability.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

// The character each byte is drawn as: its code page 437 character where
// the terminal gives it one cell, else '?' so the layout stays intact.
const std::array<wchar_t, 256>& glyphs() {
  static const std::array<wchar_t, 256> table = [] {
    std::array<wchar_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const auto wc = static_cast<wchar_t>(cp437_to_unicode(static_cast<std::uint8_t>(b)));
      t[b] = wcwidth(wc) == 1 ? wc : L'?';
    }
    return t;
  }();
  return table;
}

void put_cell(int y, int x, const Cell& cell) {
  const bool bright = (cell.colour & 0x08) != 0;
  const wchar_t text[2] = {glyphs()[cell.byte], L'\0'};
  cchar_t c;
  const short pair = has_colors() ? (bright ? kBrightPair : kPlainPair) : short{0};
  setcchar(&c, text, bright ? A_BOLD : A_NORMAL, pair, nullptr);
  mvadd_wch(y, x, &c);
}

}  // namespace

TtyTerminal::TtyTerminal() {
  if (g_open) throw std::logic_error("only one terminal can be open");
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    throw std::runtime_error("needs a terminal: input and output must not be redirected");
  }
  decoder_ = KeyDecoder(set_utf8_locale());

  watch_window_size();
  tty_restore::begin(STDIN_FILENO);
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    unwatch_window_size();
    tty_restore::finish();
    throw std::runtime_error(
        "cannot use this terminal: its type is unknown or lacks cursor movement");
  }
  g_open = true;
  set_term(screen_);
  cbreak();  // not raw: Ctrl-C still raises SIGINT
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  typeahead(-1);          // finish every update, even with keys waiting
  keypad(stdscr, FALSE);  // keys are read and decoded here, see key_decoder.h
  if (has_colors()) {
    start_color();
    init_pair(kPlainPair, COLOR_WHITE, COLOR_BLACK);
    init_pair(kBrightPair, static_cast<short>(COLORS >= 16 ? 15 : COLOR_WHITE), COLOR_BLACK);
  }
  tty_restore::set_strings(capability("sgr0") + capability("cnorm") + capability("rmcup"),
                           capability("clear"), {capability("bold"), capability("sgr0")});
  draw();
}

TtyTerminal::~TtyTerminal() { close(); }

void TtyTerminal::close() {
  if (screen_ == nullptr) return;
  catch_up();
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  g_open = false;
  unwatch_window_size();
  tty_restore::finish();
}

bool TtyTerminal::fits() const {
  int rows = 0;
  int cols = 0;
  getmaxyx(stdscr, rows, cols);
  return rows >= kRows && cols >= kCols;
}

void TtyTerminal::show(const Grid& grid, int row, int col) {
  grid_ = grid;
  row_ = row;
  col_ = col;
  undrawn_ = true;
  if (pacer_.due(RefreshPacer::Clock::now())) present();
}

void TtyTerminal::catch_up() {
  if (undrawn_) present();
}

// The screen drawn is also the one left behind on the way out.
void TtyTerminal::present() {
  tty_restore::keep_screen(grid_);
  draw();
}

void TtyTerminal::draw() {
  undrawn_ = false;
  pacer_.drawn(RefreshPacer::Clock::now());
  if (!fits()) {
    draw_size_message();
    return;
  }
  if (message_shown_) {
    erase();
    message_shown_ = false;
    shadow_valid_ = false;
  }
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const Cell& cell = grid_.at(r, c);
      if (shadow_valid_ && shadow_.at(r, c) == cell) continue;
      put_cell(r - 1, c - 1, cell);
      shadow_.at(r, c) = cell;
    }
  }
  shadow_valid_ = true;
  move(std::clamp(row_, 1, kRows) - 1, std::clamp(col_, 1, kCols) - 1);
  refresh();
}

// Word-wrapped into whatever width there is.
void TtyTerminal::draw_size_message() {
  int rows = 0;
  int cols = 0;
  getmaxyx(stdscr, rows, cols);
  const std::string text = "quillet needs a terminal of 80 x 25 characters; this one is " +
                           std::to_string(cols) + " x " + std::to_string(rows) +
                           ". Please make it larger.";
  erase();
  attrset(A_NORMAL);
  int y = 0;
  std::size_t pos = 0;
  while (pos < text.size() && y < rows && cols > 0) {
    std::size_t len = std::min<std::size_t>(static_cast<std::size_t>(cols), text.size() - pos);
    if (pos + len < text.size()) {
      const std::size_t space = text.rfind(' ', pos + len);
      if (space != std::string::npos && space > pos) len = space - pos;
    }
    mvaddnstr(y++, 0, text.c_str() + pos, static_cast<int>(len));
    pos += len;
    while (pos < text.size() && text[pos] == ' ') ++pos;
  }
  refresh();
  message_shown_ = true;
  shadow_valid_ = false;
}

void TtyTerminal::take_new_size() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resize_term(ws.ws_row, ws.ws_col);
  }
  clearok(curscr, TRUE);  // the terminal may have reflowed what it showed
  shadow_valid_ = false;
  if (undrawn_) {
    present();
  } else {
    draw();
  }
}

int TtyTerminal::poll_input(::pollfd* fds, bool& waited) {
  const int ready = poll(fds, 2, 0);
  if (ready != 0) return ready;
  catch_up();
  waited = true;
  return poll(fds, 2, decoder_.pending() ? kSequenceWaitMs : -1);
}

bool TtyTerminal::read_input(std::vector<Key>& decoded) {
  std::uint8_t buf[256];
  const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (n <= 0) throw std::runtime_error("the terminal gives no more input");
  for (ssize_t i = 0; i < n; ++i) decoder_.feed(buf[i], decoded);
  return true;
}

// Keys are read straight from the terminal, not through curses, so that
// one wait covers both input and a change of the window size.
// Keys typed ahead are taken without drawing (a list of 200 RINs typed
// ahead would otherwise cost a draw per character); the screen is brought
// up to date only when the program is about to wait, so a screen that is
// waited on always stands.
Key TtyTerminal::read_key() {
  std::vector<Key> decoded;
  bool waited = false;
  for (;;) {
    if (!keys_.empty() && fits()) {
      Key key = std::move(keys_.front());
      keys_.pop_front();
      if (waited) pacer_.key_read();
      return key;
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_winch_pipe[0], POLLIN, 0}};
    const int ready = poll_input(fds, waited);
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("cannot wait for a key");
    }
    decoded.clear();
    if (ready == 0) decoder_.flush(decoded);  // the rest of a sequence never came
    // Keys typed while the size notice hides the screen answer nothing the
    // user could see: they are dropped. When the size changed since the
    // last look, a key counts as typed in a small terminal if the terminal
    // was small before or after, since the order is not known.
    bool small = !fits();
    if (window_changed()) take_new_size();
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !read_input(decoded)) continue;
    if (small || !fits()) continue;
    keys_.insert(keys_.end(), std::make_move_iterator(decoded.begin()),
                 std::make_move_iterator(decoded.end()));
  }
}

void TtyTerminal::set_exit_note(std::string_view line) { tty_restore::keep_exit_note(line); }

void TtyTerminal::tone() {
  catch_up();
  beep();
}

}  // namespace quillet::console

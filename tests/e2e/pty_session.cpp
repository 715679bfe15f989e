/*
 * Runs a program on one end of a pseudo-terminal and feeds what it writes to libvterm, so that
 * tests ask about rows, cells and the cursor rather than a stream of bytes. Output is read in pump
 * alone; libvterm's callbacks, called from there, keep the bell count, the alternate screen flag
 * and the watches up to date. Screen queries pump first, except picture and row_text, which can be
 * used inside a callback. The waits repeat a pump and a condition until a deadline. The program's
 * end is collected once, in reap, and kept in status_.
 */
#include "e2e/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#if __has_include(<pty.h>)
#include <pty.h>  // Linux
#include <utmp.h>
#else
#include <util.h>  // macOS and the BSDs
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <vterm.h>

namespace quillet::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Picks one to four bytes by the size of the code point. U+00E9 takes the second branch: 0xe9 >> 6
// is 3, giving 0xc3, and the low six bits 0x29 give 0xa9.
std::string utf8(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xc0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xe0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    s += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    s += static_cast<char>(0xf0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    s += static_cast<char>(0x80 | (cp & 0x3f));
  }
  return s;
}

// A cell's foreground as a palette index; -1 for the default colour.
int foreground_index(const VTermColor& fg) {
  // Tested first, because libvterm marks a default colour with a flag beside its indexed or RGB
  // type, so such a colour could pass the next test too.
  if (VTERM_COLOR_IS_DEFAULT_FG(&fg)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&fg)) return fg.indexed.idx;
  return -2;  // a direct RGB colour: the program never asks for one
}

// Reads errno, so it has to follow the failed call directly.
[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A sanitizer's options as the test run has them, then `log_path`: in a
// sanitizer build a finding of the program goes to a file of its own
// (`path`.<pid>) instead of over its screen, where no test would read it.
std::string sanitizer_options(const char* name, const std::string& path) {
  const char* inherited = std::getenv(name);
  std::string value = inherited != nullptr && *inherited != 0 ? std::string(inherited) + ":" : "";
  return std::string(name) + "=" + value + "log_path=" + path;
}

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string quillet_program() { return QUILLET_PROGRAM; }

// The options come by value: the sanitizer entries are added to env, and argv and envp point into
// these strings until the child has called execve.
PtySession::PtySession(Options options)
    : program_(options.program), rows_(options.rows), cols_(options.cols) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &PtySession::forward_output, this);
  vscreen_ = vterm_obtain_screen(vt_);
  // One table serves all sessions, since the session itself arrives as `user`. It is static
  // because libvterm keeps the pointer, not a copy of the table.
  static const VTermScreenCallbacks session_callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      if (prop == VTERM_PROP_ALTSCREEN)
        static_cast<PtySession*>(user)->alternate_ = value->boolean != 0;
      return 1;
    };
    c.bell = [](void* user) {
      auto* self = static_cast<PtySession*>(user);
      // The hook runs while pump is still inside vterm_input_write. It may call picture(), but
      // row() or screen() would pump again and feed libvterm from within its own callback.
      ++self->bells_;
      if (self->bell_hook_) self->bell_hook_();
      return 1;
    };
    c.damage = [](VTermRect rect, void* user) {
      auto* self = static_cast<PtySession*>(user);
      // libvterm counts rows from 0 and leaves end_row out: start_row 4 and end_row 6 mean rows 5
      // and 6 here. Its default is to report each change as it happens; merged damage could hide a
      // text drawn and cleared in one read.
      if (self->watching_) self->look_at_rows(rect.start_row + 1, rect.end_row);
      return 1;
    };
    return c;
  }();
  vterm_screen_set_callbacks(vscreen_, &session_callbacks, this);
  // Without a second buffer libvterm's screen layer refuses the switch, and alternate_ would stay
  // false.
  vterm_screen_enable_altscreen(vscreen_, 1);
  vterm_screen_reset(vscreen_, 1);

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) fail("openpty");
  // Read before fork, as the program may change the modes as soon as it runs.
  tcgetattr(slave_, &initial_modes_);
  fcntl(master_, F_SETFD, FD_CLOEXEC);  // other sessions' programs get neither end
  fcntl(slave_, F_SETFD, FD_CLOEXEC);

  static int sessions = 0;
  // Process id and counter keep sessions apart, also between test processes running side by side.
  // Session 2 of process 4200 with child 4207 gets its report in quillet-sanitizer-4200-2.4207,
  // the name reap looks for.
  sanitizer_log_ =
      (std::filesystem::temp_directory_path() /
       ("quillet-sanitizer-" + std::to_string(getpid()) + "-" + std::to_string(++sessions)))
          .string();
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
    options.env.push_back(sanitizer_options(name, sanitizer_log_));

  // Everything the child needs is made before fork: after it, only
  // async-signal-safe calls.
  std::vector<char*> argv = {options.program.data(), nullptr};
  std::vector<char*> envp;
  // Pointers are taken only after the last entry is added: a later push_back could move the
  // strings and leave them dangling.
  for (std::string& e : options.env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) fail("fork");
  if (pid_ == 0) {
    ::close(master_);
    // Makes the slave end the controlling terminal, so that a typed Ctrl-C can become SIGINT and a
    // resize SIGWINCH, and puts it on descriptors 0 to 2, which stay open across execve. A failed
    // setup leaves with 126, a failed execve with 127.
    if (login_tty(slave_) != 0) _exit(126);
    if (chdir(options.cwd.c_str()) != 0) _exit(126);
    // The program starts with the signal handling a shell would give it.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGWINCH}) signal(sig, SIG_DFL);
    // A signal mask survives execve, so a signal blocked in the test process would stay blocked in
    // the program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // pump and type both count on EAGAIN; a blocking read would hang whenever the program is silent.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

// The blocking reap after SIGKILL leaves no zombie behind and still reports a sanitizer log.
PtySession::~PtySession() {
  if (pid_ > 0 && !status_.finished) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  vterm_free(vt_);
}

void PtySession::forward_output(const char* bytes, std::size_t len, void* self) {
  // libvterm's answers to the program's queries go back as input.
  auto* s = static_cast<PtySession*>(self);
  s->type(std::string_view(bytes, len));
}

void PtySession::type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pump(Timeout{10});  // let the program read and answer
      continue;
    }
    if (n <= 0) return;  // the program has gone; what it did is what the test reads
    // A write may take only part: if 60 of 100 bytes went out, the loop goes on with the other 40.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtySession::enter(std::string_view line) {
  type(line);
  type(keys::kEnter);
}

void PtySession::send_signal(int sig) {
  // Once reaped, the process id may belong to another process, so it gets no more signals.
  if (pid_ > 0 && !status_.finished) kill(pid_, sig);
}

void PtySession::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // The order matters: output already waiting goes in before libvterm changes size, and libvterm
  // changes before the kernel is told, so what the program redraws on SIGWINCH meets a screen of
  // the new size.
  pump();
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH
}

void PtySession::pump(Timeout wait) {
  const auto until = Clock::now() + wait;
  char buf[4096];
  while (!output_closed_) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      vterm_input_write(vt_, buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Closed for good: later pumps read nothing more and only flush.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      output_closed_ = true;
      break;
    }
    // With no wait this ends the loop at the first empty read. Otherwise pump stays for the whole
    // time, even after output has come, so one call gathers a burst written in pieces.
    const auto left = std::chrono::duration_cast<Timeout>(until - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{master_, POLLIN, 0};
    poll(&p, 1, static_cast<int>(left.count()));
  }
  vterm_screen_flush_damage(vscreen_);
}

std::string PtySession::row(int r) {
  pump();
  return row_text(r);
}

// Called from the damage callback, so it must not pump.
std::string PtySession::row_text(int r) const {
  std::string text;
  for (int c = 0; c < cols_;) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(vscreen_, VTermPos{r - 1, c}, &cell);
    if (cell.chars[0] == 0) text += ' ';  // never written, or erased
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
      text += utf8(cell.chars[i]);
    // A double-width character also owns the next cell, so one at c = 10 moves on to 12. The step
    // is at least 1, so the loop ends.
    c += cell.width > 1 ? cell.width : 1;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void PtySession::watch_for(std::string text) {
  watches_.push_back({std::move(text), false});
  watching_ = true;
  // Looks only at output already read; if the text is there, this clears watching_ again.
  look_at_rows(1, rows_);  // it may stand there already
}

bool PtySession::seen(std::string_view text) {
  pump();
  for (const Watch& w : watches_) {
    if (w.text == text) return w.seen;
  }
  return false;
}

// Marks each watch whose text lies within one of these rows; a mark is never taken back. Since
// row_text drops trailing blanks, a watched text ending in blanks matches only when something
// follows it on the row.
void PtySession::look_at_rows(int first, int last) {
  bool unseen = false;
  for (int r = first; r <= last && r <= rows_; ++r) {
    const std::string text = row_text(r);
    for (Watch& w : watches_) {
      if (!w.seen && text.find(w.text) != std::string::npos) w.seen = true;
    }
  }
  for (const Watch& w : watches_) unseen = unseen || !w.seen;
  watching_ = unseen;
}

bool PtySession::bold(int r, int c) {
  pump();
  VTermScreenCell cell{};
  vterm_screen_get_cell(vscreen_, VTermPos{r - 1, c - 1}, &cell);
  return cell.attrs.bold != 0;
}

int PtySession::foreground(int r, int c) {
  pump();
  VTermScreenCell cell{};
  vterm_screen_get_cell(vscreen_, VTermPos{r - 1, c - 1}, &cell);
  return foreground_index(cell.fg);
}

PtySession::Picture PtySession::picture() const {
  Picture p;
  p.rows = rows_;
  p.cols = cols_;
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < cols_; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(vscreen_, VTermPos{r, c}, &cell);
      CellLook look;
      if (cell.chars[0] == 0) look.text = " ";  // never written, or erased: a blank
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
        look.text += utf8(cell.chars[i]);
      look.bold = cell.attrs.bold != 0;
      look.foreground = foreground_index(cell.fg);
      // Row r, column c, counted from 1, lands at index (r - 1) * cols + c - 1: row 2, column 3 of
      // 80 columns is cell 82.
      p.cells.push_back(std::move(look));
    }
  }
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  p.cursor_row = pos.row + 1;
  p.cursor_col = pos.col + 1;
  return p;
}

::testing::AssertionResult PtySession::wait_until_seen(const std::function<bool()>& holds,
                                                       std::string_view what, Timeout timeout) {
  const auto until = Clock::now() + timeout;
  for (;;) {
    pump();
    if (holds()) return ::testing::AssertionSuccess();
    const auto left = std::chrono::duration_cast<Timeout>(until - Clock::now());
    // Tested after `holds`, so even a zero timeout gets one look.
    if (left.count() <= 0 || output_closed_) break;
    // Woken by the first output that comes; and a look at the screen in
    // `holds` may have read some itself, so never asleep for long.
    pollfd p{master_, POLLIN, 0};
    poll(&p, 1, static_cast<int>(std::min<Timeout::rep>(left.count(), 5)));
  }
  return ::testing::AssertionFailure() << "waited in vain for " << what << "; the screen:\n"
                                       << screen();
}

::testing::AssertionResult PtySession::wait_for_bells(int n, Timeout timeout) {
  // At least n, not exactly n, because one read can bring several tones.
  return wait_until_seen([&] { return bells_ >= n; }, "tone " + std::to_string(n), timeout);
}

// Row and column are pumped for separately and may belong to different moments; picture takes both
// at once.
int PtySession::cursor_row() {
  pump();
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int PtySession::cursor_col() {
  pump();
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

bool PtySession::alternate_screen() {
  pump();
  return alternate_;
}

int PtySession::bells() {
  pump();
  return bells_;
}

std::string PtySession::screen() {
  pump();
  std::string out = alternate_ ? "(alternate screen)\n" : "(normal screen)\n";
  // Each row pumps again, so while the program is still drawing, the rows may show different
  // moments.
  for (int r = 1; r <= rows_; ++r) {
    out += (r < 10 ? " " : "") + std::to_string(r) + "|" + row(r) + "\n";
  }
  out +=
      "cursor at row " + std::to_string(cursor_row()) + ", column " + std::to_string(cursor_col());
  if (status_.finished) out += "; the program has ended";
  return out + "\n";
}

::testing::AssertionResult PtySession::wait_until(const std::function<bool()>& holds,
                                                  std::string_view what, Timeout timeout) {
  const auto until = Clock::now() + timeout;
  for (;;) {
    pump();
    if (holds()) return ::testing::AssertionSuccess();
    if (Clock::now() >= until) break;
    // The program may have written its last output between the pump above and its end, so that is
    // read and tested once more before giving up.
    if (!running()) {
      pump();
      if (holds()) return ::testing::AssertionSuccess();
      break;  // nothing more will come
    }
    pump(Timeout{20});
  }
  return ::testing::AssertionFailure() << "waited in vain for " << what << "; the screen:\n"
                                       << screen();
}

::testing::AssertionResult PtySession::wait_for_row(int r, std::string_view text, Timeout timeout) {
  // row() has no trailing blanks, so a text that kept them could never be equal. A text of blanks
  // alone waits for an empty row.
  std::string want(text);
  while (!want.empty() && want.back() == ' ') want.pop_back();
  return wait_until([&] { return row(r) == want; },
                    "row " + std::to_string(r) + " to read \"" + want + "\"", timeout);
}

::testing::AssertionResult PtySession::wait_for_text(int r, std::string_view text,
                                                     Timeout timeout) {
  return wait_until([&] { return row(r).find(text) != std::string::npos; },
                    "row " + std::to_string(r) + " to contain \"" + std::string(text) + "\"",
                    timeout);
}

::testing::AssertionResult PtySession::wait_for_text(std::string_view text, Timeout timeout) {
  return wait_until(
      [&] {
        for (int r = 1; r <= rows_; ++r) {
          if (row(r).find(text) != std::string::npos) return true;
        }
        return false;
      },
      "a row to contain \"" + std::string(text) + "\"", timeout);
}

bool PtySession::reap(bool block) {
  // A child can be waited for only once, so later calls answer from status_.
  if (status_.finished) return true;
  int st = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &st, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  // With WNOHANG waitpid gives 0 while the program runs, which counts as not finished.
  if (r != pid_) return false;
  status_.finished = true;
  if (WIFEXITED(st)) status_.code = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) status_.signal = WTERMSIG(st);
  const std::string log = sanitizer_log_ + "." + std::to_string(pid_);
  if (std::filesystem::exists(log)) {
    // This failure is not fatal to the test function, so the log is still removed and the status
    // kept.
    ADD_FAILURE() << "the sanitizers found a fault in " << program_ << ":\n" << read_whole(log);
    std::filesystem::remove(log);
  }
  return true;
}

bool PtySession::running() { return !reap(false); }

ExitStatus PtySession::wait_exit(Timeout timeout) {
  const auto until = Clock::now() + timeout;
  while (!reap(false)) {
    // A timeout gives a fresh status with finished false and leaves the program running, so a test
    // may wait again.
    if (Clock::now() >= until) return ExitStatus{};
    pump(Timeout{20});
  }
  pump();  // what the program wrote last
  return status_;
}

termios PtySession::current_modes() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

}  // namespace quillet::testing

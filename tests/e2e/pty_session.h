// End-to-end sessions: the program the build made run in a pseudo-terminal, its output
// read by libvterm into a screen of rows and cells, keys sent as a
// terminal sends them. Tests drive it as a person would: type, wait until
// a row shows a text, look at bold cells, wait for the exit.
//
// Every wait retries until what it waits for holds or the timeout passes;
// a wait that fails says what it waited for and shows the whole screen.
//
//   PtySession s({.cwd = dir.str()});
//   ASSERT_TRUE(s.wait_for_text(23, "Press <C>ontinue"));
//   s.type("C");
//   s.enter("DEMO");
//   ASSERT_TRUE(s.wait_for_row(2, "                                 * TERMINATED *"));
//   EXPECT_EQ(s.wait_exit().code, 0);
//
// A text that may stand on the screen only for a moment (a progress line
// that the next screen clears) is watched for instead of waited for:
//
//   s.watch_for("** STANDBY **");
//   ...
//   EXPECT_TRUE(s.seen("** STANDBY **"));
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

struct VTerm;
struct VTermScreen;

namespace quillet::testing {

// Keys as an xterm sends them.
namespace keys {
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kEscape = "\x1b";
inline constexpr std::string_view kCtrlC = "\x03";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kInsert = "\x1b[2~";
inline constexpr std::string_view kDelete = "\x1b[3~";
inline constexpr std::string_view kPageUp = "\x1b[5~";
inline constexpr std::string_view kPageDown = "\x1b[6~";
inline constexpr std::string_view kF1 = "\x1bOP";
inline constexpr std::string_view kF12 = "\x1b[24~";
}  // namespace keys

using Timeout = std::chrono::milliseconds;
inline constexpr Timeout kDefaultTimeout{5000};

struct ExitStatus {
  bool finished = false;  // the program has ended (else the wait timed out)
  int code = -1;          // exit status, when it ended by itself
  int signal = 0;         // the signal that ended it, if one did
};

// The program the build made (quillet at the top of the build folder).
std::string quillet_program();

class PtySession {
 public:
  struct Options {
    std::string cwd = ".";  // the program's current directory
    int rows = 25;
    int cols = 80;
    std::string program = quillet_program();
    // The whole environment of the program, but for the sanitizers' options
    // (ASAN_OPTIONS, UBSAN_OPTIONS), which the session adds.
    std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  };

  explicit PtySession(Options options);
  ~PtySession();  // a program still running is killed
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Input, as typed: each byte goes to the program as it is.
  void type(std::string_view bytes);
  // A line entry: the text, then Enter.
  void enter(std::string_view line);
  void send_signal(int sig);
  // Changes the window size; the program gets SIGWINCH.
  void resize(int rows, int cols);

  // The screen as it stands after all output that has arrived so far.
  // Rows and columns count from 1.
  std::string row(int r);  // UTF-8, trailing blanks removed
  bool bold(int r, int c);
  int foreground(int r, int c);  // palette index; -1 for the default colour
  int cursor_row();
  int cursor_col();
  bool alternate_screen();  // true while the program is in curses mode
  int bells();              // tones sounded so far
  std::string screen();     // every row, numbered, for failure messages

  // Every cell and the cursor as libvterm holds them after the output read
  // so far. Reads no new output, so a bell hook may take one.
  struct CellLook {
    std::string text;  // UTF-8; a blank for a cell never written or erased
    bool bold = false;
    int foreground = -1;  // as foreground()
    bool operator==(const CellLook&) const = default;
  };
  struct Picture {
    int rows = 0;
    int cols = 0;
    std::vector<CellLook> cells;  // row by row
    int cursor_row = 0;
    int cursor_col = 0;
    bool operator==(const Picture&) const = default;
  };
  Picture picture() const;
  // Called at every tone as the output is read, when all that the program
  // wrote before the tone is on the screen and nothing it wrote after.
  void on_bell(std::function<void()> hook) { bell_hook_ = std::move(hook); }
  // Waits until `n` tones have sounded in all.
  ::testing::AssertionResult wait_for_bells(int n, Timeout timeout = kDefaultTimeout);
  // As wait_until, but looks again as soon as any output comes rather than
  // after a slice of waiting, so it may return while the rest of a screen
  // is still on its way: for a test that needs only what it waits for.
  ::testing::AssertionResult wait_until_seen(const std::function<bool()>& holds,
                                             std::string_view what,
                                             Timeout timeout = kDefaultTimeout);

  // From now on, looks for `text` on every row the program changes, cell by
  // cell as the output is read, so a text drawn and cleared again between
  // two looks at the screen is still noticed.
  void watch_for(std::string text);
  // Whether a watched text has stood on some row since watch_for.
  bool seen(std::string_view text);

  // Waits until row r reads exactly `text` (trailing blanks ignored).
  ::testing::AssertionResult wait_for_row(int r, std::string_view text,
                                          Timeout timeout = kDefaultTimeout);
  // Waits until row r contains `text`.
  ::testing::AssertionResult wait_for_text(int r, std::string_view text,
                                           Timeout timeout = kDefaultTimeout);
  // Waits until some row contains `text`.
  ::testing::AssertionResult wait_for_text(std::string_view text,
                                           Timeout timeout = kDefaultTimeout);
  // Waits until `holds` returns true; `what` names it in the failure.
  ::testing::AssertionResult wait_until(const std::function<bool()>& holds, std::string_view what,
                                        Timeout timeout = kDefaultTimeout);

  // Waits for the program to end, reading its output meanwhile (so it never
  // blocks on a full terminal), and then everything it left.
  ExitStatus wait_exit(Timeout timeout = kDefaultTimeout);
  bool running();

  // The terminal modes (echo, canonical input, ...) as they were when the
  // program started and as they are now.
  const termios& initial_modes() const { return initial_modes_; }
  termios current_modes() const;

 private:
  // Reads what output arrives within `wait` (none: what is there now).
  void pump(Timeout wait = Timeout{0});
  bool reap(bool block);
  static void forward_output(const char* bytes, std::size_t len, void* self);
  std::string row_text(int r) const;  // without reading new output
  void look_at_rows(int first, int last);

  struct Watch {
    std::string text;
    bool seen = false;
  };
  std::vector<Watch> watches_;
  bool watching_ = false;  // some watch is not yet seen

  std::string program_;
  // Where a sanitizer build of the program writes what it finds; reaping
  // the program turns a report into a test failure.
  std::string sanitizer_log_;
  pid_t pid_ = -1;
  int master_ = -1;
  // The session holds the terminal's other end open too: its modes can be
  // read after the program has ended, and none of the program's output is
  // lost when it closes its end.
  int slave_ = -1;
  termios initial_modes_{};
  bool output_closed_ = false;
  ExitStatus status_;
  int rows_;
  int cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* vscreen_ = nullptr;
  bool alternate_ = false;
  int bells_ = 0;
  std::function<void()> bell_hook_;
};

}  // namespace quillet::testing

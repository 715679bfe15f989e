// The terminal backend in a real pseudo-terminal, through the probe
// program: keys as terminals send them, drawing, the tone, small windows,
// and the terminal given back on every way out.
#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <string>

#include "e2e/pty_session.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

PtySession::Options probe(int rows = 25, int cols = 80) {
  PtySession::Options o;
  o.program = TTY_PROBE;
  o.rows = rows;
  o.cols = cols;
  return o;
}

std::string key_row(const std::string& hex, int n) {
  return "key " + hex + " #" + std::to_string(n);
}

TEST(TtyBackend, KeysArriveAsPcKeys) {
  struct Case {
    std::string_view sent;
    const char* read;
  };
  const Case cases[] = {
      {"C", "43"},
      {keys::kEnter, "0d"},
      {keys::kBackspace, "08"},
      {"\x01", "01"},
      {keys::kUp, "00 48"},
      {keys::kLeft, "00 4b"},
      {"\x1bOA", "00 48"},  // Up in application cursor mode
      {keys::kF1, "00 3b"},
      {keys::kF12, "00 86"},
      {keys::kDelete, "00 53"},
      {keys::kPageDown, "00 51"},
      {"\xc3\xa9", "c3 a9"},  // e acute, typed on a UTF-8 terminal: its UTF-8 bytes
      {keys::kEscape, "1b"},
  };
  PtySession s(probe());
  ASSERT_TRUE(s.wait_for_row(1, "probe ready"));
  int n = 0;
  for (const Case& c : cases) {
    s.type(c.sent);
    ASSERT_TRUE(s.wait_for_row(6 + n, key_row(c.read, n)))
        << "sent " << ::testing::PrintToString(std::string(c.sent));
    ++n;
  }
}

// Keys typed before the program is ready, or faster than it reads, all
// arrive, in order.
TEST(TtyBackend, KeysTypedAheadAreKept) {
  PtySession s(probe());
  s.type("ab");
  ASSERT_TRUE(s.wait_for_row(1, "probe ready"));
  s.type("c\x1b[Bd");
  EXPECT_TRUE(s.wait_for_row(6, key_row("61", 0)));
  EXPECT_TRUE(s.wait_for_row(7, key_row("62", 1)));
  EXPECT_TRUE(s.wait_for_row(8, key_row("63", 2)));
  EXPECT_TRUE(s.wait_for_row(9, key_row("00 50", 3)));
  EXPECT_TRUE(s.wait_for_row(10, key_row("64", 4)));
}

// In a terminal of any size from 80 x 25 up, the grid is drawn at its top
// left: code page 437 as Unicode, bright cells bold in colour 15.
TEST(TtyBackend, DrawsTheGridTopLeft) {
  for (const auto& [rows, cols] : {std::pair{25, 80}, std::pair{30, 100}}) {
    SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows));
    PtySession s(probe(rows, cols));
    ASSERT_TRUE(s.wait_for_row(4, "\xc3\xa9\xe2\x96\x91\xe2\x96\x88"));
    EXPECT_EQ(s.row(1), "probe ready");
    EXPECT_EQ(s.row(3), "    <B>right");
    EXPECT_TRUE(s.bold(3, 6));
    EXPECT_EQ(s.foreground(3, 6), 15);
    for (int col : {5, 7, 8}) {
      EXPECT_FALSE(s.bold(3, col)) << col;
      EXPECT_EQ(s.foreground(3, col), 7) << col;
    }
    EXPECT_EQ(s.cursor_row(), 4);  // where the console's cursor is
    EXPECT_EQ(s.cursor_col(), 4);
  }
}

TEST(TtyBackend, ToneIsTheTerminalBell) {
  PtySession s(probe());
  ASSERT_TRUE(s.wait_for_row(1, "probe ready"));
  s.type("t");
  ASSERT_TRUE(s.wait_for_row(6, key_row("74", 0)));
  EXPECT_EQ(s.bells(), 1);
}

// Too small a terminal shows what size is needed; keys typed meanwhile
// are dropped, since they would answer a screen nobody has seen.
TEST(TtyBackend, SmallTerminalAsksForItsSize) {
  PtySession s(probe(20, 60));
  ASSERT_TRUE(s.wait_for_text("80 x 25"));
  s.type("a");  // typed while the notice hides the screen: dropped
  s.resize(25, 80);
  EXPECT_TRUE(s.wait_for_row(1, "probe ready"));
  s.type("b");
  EXPECT_TRUE(s.wait_for_row(6, key_row("62", 0)));
  s.resize(24, 80);
  EXPECT_TRUE(s.wait_for_text("80 x 25"));
  s.type("c");  // dropped too
  s.resize(26, 90);
  EXPECT_TRUE(s.wait_for_row(1, "probe ready"));
  s.type("d");
  EXPECT_TRUE(s.wait_for_row(7, key_row("64", 1)));
  EXPECT_EQ(s.row(8), "") << s.screen();
}

// The modes a shell relies on after the program: echo, line editing,
// signals from the keyboard, CR to NL on input, output processing.
void expect_modes_restored(const PtySession& s) {
  const termios before = s.initial_modes();
  const termios after = s.current_modes();
  constexpr tcflag_t kLocal = ECHO | ECHOE | ICANON | ISIG | IEXTEN;
  EXPECT_EQ(after.c_lflag & kLocal, before.c_lflag & kLocal);
  EXPECT_EQ(after.c_iflag & (ICRNL | IXON), before.c_iflag & (ICRNL | IXON));
  EXPECT_EQ(after.c_oflag & (OPOST | ONLCR), before.c_oflag & (OPOST | ONLCR));
}

// Every way out gives the terminal back, leaves the alternate screen and
// prints the last screen where the shell prompt will follow it.
TEST(TtyBackend, EveryEndGivesTheTerminalBack) {
  struct Case {
    const char* what;
    std::string_view key;  // typed to end, if any
    int sig;               // sent to end, if any
    int code;              // exit status, or -1 when a signal ends it
    int ended_by;          // the signal that ends it
    int last_row;          // where the printed screen ends
    const char* last_text;
  };
  const Case cases[] = {
      {"normal end", "q", 0, 0, 0, 2, "  probe done"},
      {"exception", "!", 0, 1, 0, 4, "\xc3\xa9\xe2\x96\x91\xe2\x96\x88"},
      {"Ctrl-C", keys::kCtrlC, 0, -1, SIGINT, 4, "\xc3\xa9\xe2\x96\x91\xe2\x96\x88"},
      {"SIGTERM", "", SIGTERM, -1, SIGTERM, 4, "\xc3\xa9\xe2\x96\x91\xe2\x96\x88"},
      {"SIGHUP", "", SIGHUP, -1, SIGHUP, 4, "\xc3\xa9\xe2\x96\x91\xe2\x96\x88"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtySession s(probe());
    ASSERT_TRUE(s.wait_for_row(4, "\xc3\xa9\xe2\x96\x91\xe2\x96\x88"));
    ASSERT_TRUE(s.alternate_screen());
    if (!c.key.empty()) s.type(c.key);
    if (c.sig != 0) s.send_signal(c.sig);
    const ExitStatus end = s.wait_exit();
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.code, c.code);
    EXPECT_EQ(end.signal, c.ended_by);

    EXPECT_FALSE(s.alternate_screen()) << s.screen();
    EXPECT_EQ(s.row(c.last_row), c.last_text) << s.screen();
    for (int r = c.last_row + 2; r <= 25; ++r) EXPECT_EQ(s.row(r), "") << r;
    expect_modes_restored(s);
  }
}

TEST(TtyBackend, ExceptionMessageFollowsTheLastScreen) {
  PtySession s(probe());
  ASSERT_TRUE(s.wait_for_row(1, "probe ready"));
  s.type("!");
  EXPECT_EQ(s.wait_exit().code, 1);
  EXPECT_EQ(s.row(1), "probe ready");
  EXPECT_EQ(s.row(5), "tty_probe: the probe was told to fail");
}

// A signal held back while the program blocks it (as around the note
// engine's writes) ends it as soon as it is unblocked, and not before.
TEST(TtyBackend, BlockedSignalEndsTheProgramWhenUnblocked) {
  PtySession s(probe());
  ASSERT_TRUE(s.wait_for_row(1, "probe ready"));
  s.type("b");
  ASSERT_TRUE(s.wait_for_row(6, key_row("62", 0)));
  s.send_signal(SIGTERM);
  s.type("x");
  ASSERT_TRUE(s.wait_for_row(7, key_row("78", 1)));  // still running
  s.type("u");
  const ExitStatus end = s.wait_exit();
  ASSERT_TRUE(end.finished);
  EXPECT_EQ(end.signal, SIGTERM);
  EXPECT_FALSE(s.alternate_screen());
  EXPECT_EQ(s.row(7), key_row("78", 1));
  expect_modes_restored(s);
}

}  // namespace
}  // namespace quillet::testing

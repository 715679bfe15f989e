// quillet itself in a pseudo-terminal of 80 x 25: the banner, its ends on
// the TERMINATED screen, and the terminal the user gets back.
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "e2e/pty_session.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

std::string at(int col, std::string_view text) {
  return std::string(col - 1, ' ') + std::string(text);
}

struct Row {
  int row;
  std::string text;
};

const Row kBanner[] = {
    {1, at(29, "QUILLET.EXE")},
    {2, at(21, "Version 2.9A, 4 Feb 1996")},
    {3, at(20, "A VELLUMAR Importing Utility")},
    {4, ""},
    {5, ""},
    {6, ""},
    {7, ""},
    {8, at(10, "This program will add data from any ASCII Text file to")},
    {9, at(10, "your internal PAF notes.  It will not edit but can only")},
    {10, at(10, "extend or add to your existing notes.")},
    {11, ""},
    {12, at(10, "NOTE that you _ARE WRITING_ to your PAF data with this")},
    {13, at(10, "program so be sure to HAVE A GOOD CURRENT BACKUP before")},
    {14, at(10, "proceeding.")},
    {15, ""},
    {16, at(10, "Do not use this program to enter notes if KNOTSCAN.EXE")},
    {17, at(10, "indicates an existing problem with your notes.")},
    {18, ""},
    {19, at(10, "The author assumes no liability for files damaged by the")},
    {20, at(10, "use of this program.")},
    {21, ""},
    {22, ""},
    {23, at(15, "Press <C>ontinue, any other key aborts.")},
    {24, ""},
    {25, ""},
};

const Row kTerminated[] = {
    {1, ""},
    {2, at(34, "* TERMINATED *")},
    {3, ""},
    {4, ""},
    {5, at(11, "You have just used QUILLET.EXE but have not entered any text")},
    {6, at(27, "files into your PAF notes.")},
    {7, ""},
};

class Program : public ::testing::Test {
 protected:
  PtySession::Options in_dir() const { return {.cwd = dir.str()}; }

  template <std::size_t N>
  void expect_rows(PtySession& s, const Row (&rows)[N]) {
    for (const Row& r : rows)
      EXPECT_EQ(s.row(r.row), r.text) << "row " << r.row << "\n" << s.screen();
  }

  TempDir dir;
};

TEST_F(Program, BannerRowsWithTheKeyLetterBright) {
  PtySession s(in_dir());
  ASSERT_TRUE(s.wait_for_text(23, "Press <C>ontinue"));
  expect_rows(s, kBanner);
  EXPECT_TRUE(s.bold(23, 22));  // the C
  for (int col : {15, 21, 23, 53}) EXPECT_FALSE(s.bold(23, col)) << col;
  for (int col : {29, 39}) EXPECT_FALSE(s.bold(1, col)) << col;
  EXPECT_EQ(s.cursor_row(), 24);  // the prompt ends its row
  EXPECT_EQ(s.cursor_col(), 1);
}

// Any key but C ends the program on the TERMINATED screen with status 0,
// and its lines stay on the terminal, the prompt to follow on row 7.
TEST_F(Program, OtherKeyAtTheBannerEndsOnTerminated) {
  struct Case {
    const char* what;
    std::string_view key;
  };
  const Case cases[] = {
      {"Up arrow", keys::kUp}, {"X", "X"}, {"x", "x"}, {"F1", keys::kF1}, {"Enter", keys::kEnter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtySession s(in_dir());
    ASSERT_TRUE(s.wait_for_text(23, "Press <C>ontinue"));
    s.type(c.key);
    const ExitStatus end = s.wait_exit();
    ASSERT_TRUE(end.finished) << s.screen();
    EXPECT_EQ(end.code, 0);
    EXPECT_FALSE(s.alternate_screen());
    expect_rows(s, kTerminated);
    EXPECT_EQ(s.cursor_row(), 7);
    EXPECT_EQ(s.cursor_col(), 1);
    // The screen left behind keeps its bright title, and only that.
    for (int col = 34; col < 34 + 14; ++col) EXPECT_TRUE(s.bold(2, col)) << col;
    EXPECT_FALSE(s.bold(5, 11));
  }
}

// In a terminal too small for the screen, the size notice hides the
// banner; a key typed then answers nothing, and the banner waits for its
// own key once the terminal is large enough.
TEST_F(Program, KeysTypedWhileTheSizeNoticeShowsAreDropped) {
  PtySession s({.cwd = dir.str(), .rows = 24});
  ASSERT_TRUE(s.wait_for_text("80 x 25"));
  s.type(keys::kEnter);
  s.type("c");
  s.resize(25, 80);
  ASSERT_TRUE(s.wait_for_text(23, "Press <C>ontinue"));
  EXPECT_TRUE(s.running());
  s.type("x");
  const ExitStatus end = s.wait_exit();
  ASSERT_TRUE(end.finished) << s.screen();
  expect_rows(s, kTerminated);
}

// A key typed at once, before the banner is drawn, answers it.
TEST_F(Program, KeyTypedAheadAnswersTheBanner) {
  PtySession s(in_dir());
  s.type("q");
  const ExitStatus end = s.wait_exit();
  ASSERT_TRUE(end.finished) << s.screen();
  EXPECT_EQ(end.code, 0);
  expect_rows(s, kTerminated);
}

TEST_F(Program, CGoesOnToTheLocationScreen) {
  PtySession s(in_dir());
  ASSERT_TRUE(s.wait_for_text(23, "Press <C>ontinue"));
  s.type("c");
  EXPECT_TRUE(s.wait_for_row(3, at(14, "Drive:\\path\\ of PAF Data Files :")));
  EXPECT_TRUE(s.wait_for_row(5, at(14, "Drive\\Path\\ of input Text File :")));
  EXPECT_EQ(s.cursor_row(), 3);
  EXPECT_EQ(s.cursor_col(), 47);
  s.type("ab");
  EXPECT_TRUE(s.wait_for_text(3, "Files : ab"));
  EXPECT_TRUE(s.bold(3, 47));
}

// The program's options print and exit without a terminal: the usage and
// the version on standard output with status 0, anything else one line on
// standard error that points to the usage, with status 2.
TEST_F(Program, OptionsPrintTheUsageOrTheVersion) {
  struct Case {
    const char* args;
    int status;
    const char* out_starts;  // standard output
    const char* err_has;     // standard error
  };
  const Case cases[] = {
      {"--help", 0, "Usage: quillet", ""},
      {"-h", 0, "Usage: quillet", ""},
      {"--version", 0, "quillet 2.9\n", ""},
      {"--frobnicate", 2, "", "unknown option \"--frobnicate\""},
      {"-x", 2, "", "quillet: unknown option \"-x\"; see quillet --help\n"},
      {"--help extra", 2, "", "--help takes no arguments"},
      // A count of backups to keep that is none is refused before the
      // screens, whether given or in the environment.
      {"--keep 0", 2, "", "quillet: --keep \"0\" is no number of backups to keep"},
      {"--keep=x", 2, "", "--keep \"x\" is no number"},
      {"--keep 2 --no-backup", 2, "", "--keep goes with a backup, not with --no-backup"},
      {"--keep", 2, "", "--keep needs a number of backups or all"},
      {"--keep 2 --keep 3", 2, "", "--keep is given twice"},
      // Without a terminal the screens cannot start: nothing was done.
      {"", 2, "", "quillet: needs a terminal: input and output must not be redirected\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string err_file = dir.file("err.txt");
    const std::string command = quillet_program() + " " + c.args + " 2>" + err_file + " </dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[512];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    const int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    EXPECT_EQ(out.substr(0, std::string(c.out_starts).size()), c.out_starts) << out;
    if (*c.out_starts == '\0') {
      EXPECT_EQ(out, "");
    }
    const std::string err = read_file(err_file);
    EXPECT_NE(err.find(c.err_has), std::string::npos) << err;
    if (*c.err_has == '\0') {
      EXPECT_EQ(err, "");
    }
  }
}

// Ended by a signal, the program still gives the terminal back as it
// found it, with its last screen printed on it.
TEST_F(Program, TerminalIsUsableAfterASignal) {
  struct Case {
    const char* what;
    int sig;
    std::string_view key;
    int ended_by;
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, "", SIGTERM},
      {"SIGHUP", SIGHUP, "", SIGHUP},
      {"Ctrl-C", 0, keys::kCtrlC, SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtySession s(in_dir());
    ASSERT_TRUE(s.wait_for_text(23, "Press <C>ontinue"));
    s.type("c");
    ASSERT_TRUE(s.wait_for_text(3, "Data Files :"));
    s.type("PAF");
    ASSERT_TRUE(s.wait_for_text(3, "Files : PAF"));
    if (c.sig != 0) s.send_signal(c.sig);
    s.type(c.key);
    const ExitStatus end = s.wait_exit();
    ASSERT_TRUE(end.finished) << s.screen();
    EXPECT_EQ(end.signal, c.ended_by);

    EXPECT_FALSE(s.alternate_screen());
    EXPECT_EQ(s.row(3), at(14, "Drive:\\path\\ of PAF Data Files : PAF"));
    const termios before = s.initial_modes();
    const termios after = s.current_modes();
    constexpr tcflag_t kLocal = ECHO | ICANON | ISIG | IEXTEN;
    EXPECT_EQ(after.c_lflag & kLocal, before.c_lflag & kLocal);
    EXPECT_EQ(after.c_iflag & ICRNL, before.c_iflag & ICRNL);
  }
}

}  // namespace
}  // namespace quillet::testing

// The look at the text file after the locations are confirmed: where the
// size warning and the long-line note start, how each is drawn, which keys
// go on and which end the run, how the two stack up, and what a text file
// that cannot be read leads to. Every case runs through the confirmation,
// which is where the program calls the pre-scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "flow/flow_steps.h"
#include "support/screen_session.h"

namespace quillet::flow {
namespace {

using console::kBright;
using console::kPlain;
using state::Step;
using testing::ScreenSession;
using testing::Stop;

constexpr const char* kQuestion = "Is the above data correct ? [Y/N]";
constexpr const char* kStandby = "**  STANDBY  **";

// Lines of the given lengths, each of letters and ended by CR LF.
std::string lines_of(std::initializer_list<std::size_t> lengths) {
  std::string out;
  for (std::size_t n : lengths) out += std::string(n, 'a') + "\r\n";
  return out;
}

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// `head` followed by short lines, cut to exactly `bytes` bytes.
std::string file_of_size(std::size_t bytes, std::string head = {}) {
  while (head.size() < bytes) head += std::string(48, 'b') + "\r\n";
  head.resize(bytes);
  return head;
}

std::string at_col(int col, std::string_view text) {
  return std::string(static_cast<std::size_t>(col - 1), ' ') + std::string(text);
}

// A piece of text on the screen and the colour of all its cells.
struct Span {
  int row;
  int col;
  std::string text;
  std::uint8_t colour;
};

const std::vector<Span> kSizeWarning = {
    {9, 30, "*** WARNING ***", kBright},
    {11, 12, "The file you are importing is ", kPlain},
    {11, 42, " 20000 ", kBright},
    {11, 49, " bytes long.", kPlain},
    {12, 12, "If the lines in the text you are adding (the lines", kPlain},
    {13, 12, "already in an individual's note pad do not count) are", kPlain},
    {14, 12, "more than ", kPlain},
    {14, 22, "704 ", kBright},
    {14, 26, "then input will terminate with ", kPlain},
    {15, 12, "the input of line number ", kPlain},
    {15, 37, "704", kBright},
    {15, 40, ".", kPlain},
    {18, 20, "Do you want to <", kPlain},
    {18, 36, "P", kBright},
    {18, 37, ">roceed or <", kPlain},
    {18, 49, "Q", kBright},
    {18, 50, ">uit ?", kPlain},
};

const std::vector<Span> kLongLineNote = {
    {10, 29, "***  NOTE  ***", kBright},
    {12, 15, "Your lines are more than 80 characters long !", kPlain},
    {13, 14, "Proper display formatting in PAF may not occur !", kPlain},
    {15, 18, "Do you want to <", kPlain},
    {15, 34, "P", kBright},
    {15, 35, ">roceed or <", kPlain},
    {15, 47, "Q", kBright},
    {15, 48, ">uit ", kPlain},  // a blank and no question mark
};

// Every span shows in its colour, and each of their rows holds nothing else.
void expect_drawn(const ScreenSession& s, const std::vector<Span>& spans, const char* what) {
  std::vector<std::string> rows(console::kRows + 1);
  for (const Span& sp : spans) {
    const int len = static_cast<int>(sp.text.size());
    EXPECT_EQ(s.text_at(sp.row, sp.col, len), sp.text) << what << " row " << sp.row;
    EXPECT_TRUE(s.all_colour(sp.row, sp.col, len, sp.colour)) << what << ": " << sp.text;
    auto& row = rows[static_cast<std::size_t>(sp.row)];
    if (row.empty()) row = std::string(static_cast<std::size_t>(sp.col - 1), ' ');
    row += sp.text;
  }
  for (const Span& sp : spans) {
    std::string want = rows[static_cast<std::size_t>(sp.row)];
    want.erase(want.find_last_not_of(' ') + 1);
    EXPECT_EQ(s.row(sp.row), want) << what << "\n" << s.screen();
  }
}

// The rows that are blank, as a list, to compare with an expected one.
std::vector<int> blank_rows(const ScreenSession& s) {
  std::vector<int> out;
  for (int r = 1; r <= console::kRows; ++r) {
    if (s.row(r).empty()) out.push_back(r);
  }
  return out;
}

std::vector<int> all_rows_but(std::initializer_list<int> rows) {
  std::vector<int> out;
  for (int r = 1; r <= console::kRows; ++r) {
    if (std::find(rows.begin(), rows.end(), r) == rows.end()) out.push_back(r);
  }
  return out;
}

enum class Outcome {
  went_on,           // on to the target choice
  terminated,        // the run ended on the TERMINATED screen
  waits_at_warning,  // a warning of the pre-scan waits for its answer
  other,
};

const char* to_string(Outcome o) {
  switch (o) {
    case Outcome::went_on: return "went on";
    case Outcome::terminated: return "terminated";
    case Outcome::waits_at_warning: return "waits at a warning";
    case Outcome::other: return "other";
  }
  return "?";
}

// The session as the location screen leaves it at the confirmation, with
// `bytes` as the text file.
void prepare(ScreenSession& s, std::string_view bytes) {
  s.write("TXT/NOTES.TXT", bytes);
  s.state().text_dir = "TXT\\";
  s.state().text_name = "notes.txt";
  s.state().text_path = "TXT\\notes.txt";  // found without regard to case
  s.session.trap_armed = true;
}

// Runs the confirmation and returns where the program stands; the run
// stops before the target choice draws over the screen.
Outcome confirm(ScreenSession& s, Step from = Step::confirm_locations) {
  const Stop stop = s.run(from, Step::target_choice);
  const Step last = s.last_step();
  if (last == Step::target_choice) return Outcome::went_on;
  if (stop == Stop::ended && last == Step::terminated_screen) {
    EXPECT_EQ(s.row(2), at_col(34, "* TERMINATED *"));
    return Outcome::terminated;
  }
  if (stop == Stop::waiting_for_key && last == Step::confirm_locations &&
      s.session.charge == state::Charge::prescan_text_file) {
    return Outcome::waits_at_warning;
  }
  return Outcome::other;
}

// Every file that was opened has been closed.
void expect_all_closed(const ScreenSession& s, const char* what) {
  EXPECT_EQ(s.session.files.text, nullptr) << what;
  EXPECT_GT(s.fs.count(os::FileOp::open), 0) << what;
  EXPECT_EQ(s.fs.count(os::FileOp::open), s.fs.count(os::FileOp::close)) << what;
}

TEST(PrescanTest, TheSizeWarningStartsAtTwentyThousandBytes) {
  struct Case {
    std::size_t bytes;
    Outcome outcome;
  };
  const Case cases[] = {{19999, Outcome::went_on}, {20000, Outcome::waits_at_warning}};
  for (const Case& c : cases) {
    ScreenSession s;
    prepare(s, file_of_size(c.bytes));
    s.type("Y");
    EXPECT_EQ(to_string(confirm(s)), to_string(c.outcome)) << c.bytes << "\n" << s.screen();
    EXPECT_EQ(s.tones(), 0) << c.bytes;
    if (c.outcome == Outcome::went_on) {
      EXPECT_EQ(s.row(10), at_col(17, kQuestion)) << c.bytes;  // nothing drawn
      expect_all_closed(s, "19999 bytes");
    } else {
      expect_drawn(s, kSizeWarning, "size warning");
      EXPECT_EQ(blank_rows(s), all_rows_but({9, 11, 12, 13, 14, 15, 18})) << s.screen();
      EXPECT_EQ(s.con.row(), 18);  // the cursor stays after "?"
      EXPECT_EQ(s.con.col(), 56);
    }
  }
}

TEST(PrescanTest, ALongLineAmongTheFirstTenGivesTheNote) {
  struct Case {
    const char* what;
    std::string bytes;
    bool note;
  };
  const Case cases[] = {
      {"tenth line of 81", lines_of({80, 80, 80, 80, 80, 80, 80, 80, 80, 81}), true},
      {"eleventh line of 81", lines_of({80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 81}), false},
      {"first line of 81 without a line end", std::string(81, 'a'), true},
      {"a line of exactly 80", lines_of({80}), false},
      {"81 characters as read, a tab and code 127 included", std::string(79, 'a') + "\t\x7f\r\n",
       true},
      {"lines ended by line feeds alone",
       "short line\nshort line\nshort line\nshort line\nshort line\nshort line\nshort line\n"
       "short line\n",
       false},
      {"80 letters with diacritics in UTF-8", repeat("\xc3\xa9", 80) + "\n", false},
      {"81 letters with diacritics in UTF-8", repeat("\xc3\xa9", 81) + "\n", true},
      {"78 letters and an ellipsis, stored as three", std::string(78, 'a') + "\xe2\x80\xa6\n",
       false},
      {"81 characters of UTF-16", "\xff\xfe" + repeat(std::string("\xe9\0", 2), 81), true},
      {"81 characters of Windows-1252", std::string(81, '\xe9'), true},
      {"ten short lines", lines_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 0}), false},
  };
  for (const Case& c : cases) {
    ScreenSession s;
    prepare(s, c.bytes);
    s.type("Y");
    const Outcome want = c.note ? Outcome::waits_at_warning : Outcome::went_on;
    EXPECT_EQ(to_string(confirm(s)), to_string(want)) << c.what << "\n" << s.screen();
    if (c.note) {
      EXPECT_EQ(s.tones(), 2) << c.what;
      expect_drawn(s, kLongLineNote, c.what);  // the question on row 10 is gone
      EXPECT_EQ(s.con.row(), 15) << c.what;    // the cursor stays after the blank
      EXPECT_EQ(s.con.col(), 53) << c.what;
    } else {
      EXPECT_EQ(s.tones(), 0) << c.what;
      EXPECT_EQ(s.row(10), at_col(17, kQuestion)) << c.what;
      EXPECT_EQ(blank_rows(s), all_rows_but({10})) << c.what;
      expect_all_closed(s, c.what);
    }
  }
}

TEST(PrescanTest, OnlyPGoesOnAtEitherPrompt) {
  struct Prompt {
    const char* what;
    std::string bytes;
  };
  const Prompt prompts[] = {
      {"size warning", file_of_size(20000)},
      {"long-line note", lines_of({10, 81})},
  };
  struct Answer {
    console::Key key;
    bool goes_on;
  };
  const Answer answers[] = {
      {"P", true},  {"p", true},  {"Q", false},  {"q", false},
      {"N", false}, {"1", false}, {"\r", false}, {console::scan_key(console::scan::kF1), false},
  };
  for (const Prompt& p : prompts) {
    for (const Answer& a : answers) {
      ScreenSession s;
      prepare(s, p.bytes);
      s.type("Y");
      s.press(a.key);
      const Outcome want = a.goes_on ? Outcome::went_on : Outcome::terminated;
      EXPECT_EQ(to_string(confirm(s)), to_string(want)) << p.what << " key " << a.key;
      EXPECT_EQ(s.state().last_key, a.key) << p.what;
      expect_all_closed(s, p.what);
    }
  }
}

TEST(PrescanTest, AQuitClosesTheTextFileBeforeItReturns) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* keys;
  };
  const Case cases[] = {
      {"at the size warning", file_of_size(20000), "Q"},
      {"at the long-line note", lines_of({81}), "x"},
      {"at the note after the size warning", file_of_size(20000, lines_of({81})), "Pq"},
  };
  for (const Case& c : cases) {
    ScreenSession s;
    prepare(s, c.bytes);
    s.type(c.keys);
    EXPECT_FALSE(prescan_text_file(s.session)) << c.what;
    expect_all_closed(s, c.what);
  }
}

TEST(PrescanTest, GoingOnFromTheSizeWarningLeavesOnlyTheStandbyText) {
  ScreenSession s;
  prepare(s, file_of_size(25000));
  s.type("Y");
  s.type("p");
  ASSERT_EQ(to_string(confirm(s)), to_string(Outcome::went_on)) << s.screen();
  EXPECT_EQ(s.row(12), at_col(27, kStandby));
  EXPECT_TRUE(s.all_colour(12, 27, 15, kBright));
  EXPECT_EQ(blank_rows(s), all_rows_but({12})) << s.screen();
  EXPECT_EQ(s.con.colour(), kPlain);
  EXPECT_EQ(s.tones(), 0);
}

TEST(PrescanTest, ABigFileWithALongLineWarnsOfTheSizeFirstThenDrawsTheNoteOverIt) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"81 bytes on the fourth line", file_of_size(20000, lines_of({5, 5, 5, 81}))},
      {"a long line far into a big file",
       file_of_size(30000, lines_of({5, 5, 5, 5, 5, 5, 5, 5, 90}))},
  };
  for (const Case& c : cases) {
    // Each stage is seen by a session whose keys end there.
    ScreenSession warned;
    prepare(warned, c.bytes);
    warned.type("Y");
    ASSERT_EQ(to_string(confirm(warned)), to_string(Outcome::waits_at_warning)) << c.what;
    EXPECT_EQ(warned.row(9), at_col(30, "*** WARNING ***")) << c.what;
    EXPECT_EQ(warned.tones(), 0) << c.what;  // no note before the answer

    ScreenSession noted;
    prepare(noted, c.bytes);
    noted.type("YP");
    ASSERT_EQ(to_string(confirm(noted)), to_string(Outcome::waits_at_warning)) << c.what;
    EXPECT_EQ(noted.tones(), 2) << c.what;
    // The note's second row covers the standby text; the warning is gone.
    expect_drawn(noted, kLongLineNote, c.what);
    EXPECT_EQ(blank_rows(noted), all_rows_but({10, 12, 13, 15})) << c.what << "\n"
                                                                 << noted.screen();

    ScreenSession passed;
    prepare(passed, c.bytes);
    passed.type("YPP");
    ASSERT_EQ(to_string(confirm(passed)), to_string(Outcome::went_on)) << c.what;
    EXPECT_EQ(blank_rows(passed), all_rows_but({})) << c.what << "\n" << passed.screen();
    expect_all_closed(passed, c.what);
  }
}

// The location screen with a text file whose third line is long, confirmed
// with Y and followed by `keys`.
void confirm_long_line_file(ScreenSession& s, std::string_view keys) {
  s.write("PAF/INDIV2.DAT", std::string(2 * 92, '\0'));
  s.write("PAF/NOTES2.DAT", std::string(4 * 128, '\0'));
  s.write("TXT/NOTES.TXT", lines_of({20, 30, 120}));
  s.enter("PAF");
  s.enter("TXT");
  s.enter("NOTES.TXT");
  s.type("Y");
  s.type(keys);
}

TEST(PrescanTest, TheNoteIsDrawnOverTheLocationScreenAndErasedAfterP) {
  const char* const kDataRow = "Drive:\\path\\ of PAF Data Files : PAF\\";
  const char* const kTextDirRow = "Drive\\Path\\ of input Text File : TXT\\";
  const char* const kTextNameRow = "Name.ext of input Text File    : NOTES.TXT";

  ScreenSession noted;
  confirm_long_line_file(noted, "");
  ASSERT_EQ(to_string(confirm(noted, Step::start_over)), to_string(Outcome::waits_at_warning))
      << noted.screen();
  EXPECT_EQ(noted.tones(), 2);
  expect_drawn(noted, kLongLineNote, "over the location screen");
  EXPECT_EQ(noted.row(3), at_col(14, kDataRow));
  EXPECT_EQ(noted.row(5), at_col(14, kTextDirRow));
  EXPECT_EQ(noted.row(7), at_col(14, kTextNameRow));

  ScreenSession passed;
  confirm_long_line_file(passed, "p");
  ASSERT_EQ(to_string(confirm(passed, Step::start_over)), to_string(Outcome::went_on))
      << passed.screen();
  EXPECT_EQ(blank_rows(passed), all_rows_but({3, 5, 7})) << passed.screen();
  EXPECT_EQ(passed.row(7), at_col(14, kTextNameRow));
}

TEST(PrescanTest, TheWholeRoadFromTheConfirmationThroughBothWarningsToTheTargetChoice) {
  ScreenSession s;
  s.write("PAF/INDIV2.DAT", std::string(2 * 92, '\0'));
  s.write("PAF/NOTES2.DAT", std::string(4 * 128, '\0'));
  s.write("TXT/NOTES.TXT", file_of_size(30000, lines_of({90})));
  s.enter("PAF");
  s.enter("TXT");
  s.enter("notes.txt");
  s.type("\r");  // Enter is yes
  s.type("P");
  s.type("p");
  ASSERT_EQ(to_string(confirm(s, Step::start_over)), to_string(Outcome::went_on)) << s.screen();
  EXPECT_EQ(s.tones(), 2);
  EXPECT_EQ(s.state().last_key, "p");
  EXPECT_EQ(s.state().text_path, "TXT\\notes.txt");
  EXPECT_EQ(s.state().text_name, "notes.txt");
  EXPECT_EQ(s.state().repeat_choice, state::RepeatChoice::new_database_same_text);
  EXPECT_EQ(s.row(9), "");  // the warning is gone
  EXPECT_EQ(s.row(18), "");
  EXPECT_EQ(s.row(15), "");  // and so is the note
  expect_all_closed(s, "whole road");
}

TEST(PrescanTest, ATextFileThatCannotBeReadSaysWhyAndWaitsForRestartOrQuit) {
  struct Case {
    const char* what;
    os::FileOp op;  // the first operation of this kind fails
    const char* verb;
  };
  const Case cases[] = {
      {"looking the file up", os::FileOp::find, "find"}, {"opening", os::FileOp::open, "open"},
      {"measuring", os::FileOp::length, "measure"},      {"reading", os::FileOp::read, "read"},
      {"closing", os::FileOp::close, "close"},
  };
  for (const Case& c : cases) {
    ScreenSession s;
    prepare(s, lines_of({10, 20}));
    s.fs.fail(c.op, 1);
    s.type("Y");
    ASSERT_EQ(s.run(Step::confirm_locations), Stop::waiting_for_key) << c.what;
    EXPECT_EQ(s.last_step(), Step::restart_or_quit) << c.what;
    EXPECT_EQ(s.tones(), 1) << c.what;
    EXPECT_EQ(s.row(10), at_col(17, kQuestion)) << c.what;  // the screen stays
    EXPECT_EQ(s.row(23).substr(0, 10 + std::string(c.verb).size()),
              "Could not " + std::string(c.verb))
        << c.what;
    EXPECT_NE(s.row(23).find(": Input/output error"), std::string::npos) << c.what;
    EXPECT_EQ(s.row(25), at_col(25, "<R>estart or <Q>uit ?")) << c.what;
    EXPECT_EQ(blank_rows(s), all_rows_but({10, 23, 25})) << c.what;

    s.type("xQ");  // only R and Q count
    ASSERT_EQ(s.run(Step::restart_or_quit), Stop::ended) << c.what;
    EXPECT_EQ(s.last_step(), Step::terminated_screen) << c.what;
    EXPECT_EQ(s.session.files.text, nullptr) << c.what;
  }
}

TEST(PrescanTest, ATextFileGoneSinceTheCheckIsAFailureLikeAnyOther) {
  ScreenSession s;
  prepare(s, lines_of({10}));
  std::filesystem::remove(s.file("TXT/NOTES.TXT"));
  s.type("Y");
  ASSERT_EQ(s.run(Step::confirm_locations), Stop::waiting_for_key);
  EXPECT_EQ(s.last_step(), Step::restart_or_quit);
  EXPECT_EQ(s.row(10), at_col(17, kQuestion));
}

}  // namespace
}  // namespace quillet::flow

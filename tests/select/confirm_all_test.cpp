// The confirmation of an all-individuals run: its screen, the keys, and a
// database that holds no whole individual record.
#include <gtest/gtest.h>

#include <string>

#include "console/key.h"
#include "select/select_steps.h"
#include "support/screen_session.h"

namespace quillet::select {
namespace {

using console::kBright;
using console::kPlain;
using testing::ScreenSession;

// The first record of the file is its header, so a file of n whole records holds n - 1
// individuals: 4 * 92 bytes stand for three.
constexpr int kIndivRecord = 92;

// A session whose database directory holds an INDIV2.DAT of `bytes` bytes
// (contents do not matter here: only its length is measured).
void give_database(ScreenSession& t, std::size_t bytes) {
  t.write("PAF/INDIV2.DAT", std::string(bytes, '\0'));
  t.state().db.data_dir = "PAF\\";
  // The state names the file in small letters and with a backslash, while the file on disk is
  // INDIV2.DAT, so each session set up here depends on a lookup that bridges both differences.
  t.state().db.indiv = "PAF\\indiv2.dat";
  t.state().text_name = "SAMPLE.TXT";
  t.state().target = notes::Target::all;
}

// A row counts as blank when no text is left in it; colours are not looked at.
bool blank_screen(const ScreenSession& t) {
  for (int r = 1; r <= console::kRows; ++r) {
    if (!t.row(r).empty()) return false;
  }
  return true;
}

TEST(ConfirmAll, AsksBeforeChangingTheWholeDatabase) {
  ScreenSession t;
  give_database(t, 4 * kIndivRecord);
  EXPECT_EQ(t.run(state::Step::confirm_all), testing::Stop::waiting_for_key);
  // Seventeen blanks put the first character of the text in column 18.
  const std::string at18(17, ' ');
  EXPECT_EQ(t.row(4), at18 + "You have just request to add SAMPLE.TXT");
  EXPECT_EQ(t.row(5), at18 + "to ALL INDIVIDUALS in your data base.");
  EXPECT_EQ(t.row(7), at18 + "Are your sure this is what you want to do ?");
  EXPECT_EQ(t.row(9), at18 + "<Y>es, <R>e-enter selection, or <Q>uit");
  for (int r : {4, 5, 7}) EXPECT_TRUE(t.all_colour(r, 18, 45, kPlain)) << r;
  // The prompt starts in column 18 with '<', so the letters Y, R and Q fall in columns 19, 26 and
  // 51. Only these are bright; the ranges below cover the cells between and after them.
  for (int col : {19, 26, 51}) EXPECT_EQ(t.colour(9, col), kBright) << col;
  EXPECT_TRUE(t.all_colour(9, 20, 6, kPlain));
  EXPECT_TRUE(t.all_colour(9, 27, 24, kPlain));
  EXPECT_TRUE(t.all_colour(9, 52, 5, kPlain));
  EXPECT_EQ(t.con.row(), 10);  // the prompt ends its line
}

struct KeyCase {
  const char* what;
  console::Key key;
  state::Step next;
  notes::Rin current_rin;
  console::Key last_key;
};

TEST(ConfirmAll, YesStartsAtRinOneReenterRestartsAnythingElseQuits) {
  // The step keeps Y and R in the case they were typed, but every other key here is stored as a
  // capital "Q", so later steps see one form of quitting. The current RIN becomes 1 only on a yes
  // and otherwise stays 0.
  const KeyCase cases[] = {
      {"Y", "Y", state::Step::append_notes, 1, "Y"},
      {"y", "y", state::Step::append_notes, 1, "y"},
      {"R", "R", state::Step::reset_all, 0, "R"},
      {"r", "r", state::Step::reset_all, 0, "r"},
      {"Q", "Q", state::Step::finish_run, 0, "Q"},
      {"q", "q", state::Step::finish_run, 0, "Q"},
      {"other letter", "n", state::Step::finish_run, 0, "Q"},
      {"digit", "1", state::Step::finish_run, 0, "Q"},
      {"Enter", "\r", state::Step::finish_run, 0, "Q"},
      {"arrow", console::scan_key(console::scan::kDown), state::Step::finish_run, 0, "Q"},
  };
  for (const auto& c : cases) {
    ScreenSession t;
    give_database(t, 4 * kIndivRecord);
    t.press(c.key);
    // The step is called directly, not through run(), so its returned step and the state it leaves
    // can be checked before a following step changes them.
    EXPECT_EQ(confirm_all(t.session), c.next) << c.what;
    EXPECT_EQ(t.state().current_rin, c.current_rin) << c.what;
    EXPECT_EQ(t.state().last_key, c.last_key) << c.what;
    EXPECT_TRUE(blank_screen(t)) << c.what << "\n" << t.screen();
  }
}

TEST(ConfirmAll, ADatabaseWithoutAWholeIndividualIsRefused) {
  // The header and one individual need 2 * 92 = 184 bytes. The longest length here is 183, one
  // byte short, and 138 leaves half a record behind the header; an incomplete record does not
  // count.
  const std::size_t lengths[] = {0, 1, kIndivRecord, kIndivRecord + 46, 2 * kIndivRecord - 1};
  for (std::size_t bytes : lengths) {
    ScreenSession t;
    give_database(t, bytes);
    EXPECT_EQ(t.run(state::Step::confirm_all), testing::Stop::waiting_for_key) << bytes;
    const std::string at18(17, ' ');
    EXPECT_EQ(t.row(7), at18 + "There are no individuals in this data base.") << bytes;
    EXPECT_EQ(t.row(9), at18 + "Press any key to continue") << bytes;
    // The yes-or-no question is not asked at all.
    EXPECT_EQ(t.screen().find("<Y>"), std::string::npos) << bytes;

    ScreenSession u;
    give_database(u, bytes);
    // This "y" only answers the request to press any key. It must not be taken as a yes, so the
    // step still ends the run and leaves the current RIN at 0.
    u.type("y");
    EXPECT_EQ(confirm_all(u.session), state::Step::finish_run) << bytes;
    EXPECT_EQ(u.state().last_key, "Q") << bytes;  // ends as a quit
    EXPECT_EQ(u.state().current_rin, 0) << bytes;
    EXPECT_TRUE(blank_screen(u)) << bytes;
  }
}

TEST(ConfirmAll, ARefusedDatabaseEndsTheRunOnTheTerminatedScreen) {
  ScreenSession t;
  give_database(t, kIndivRecord);
  t.session.trap_armed = true;
  t.type(" ");
  EXPECT_EQ(t.run(state::Step::confirm_all), testing::Stop::ended);
  EXPECT_EQ(t.row(2), std::string(33, ' ') + "* TERMINATED *");
}

TEST(ConfirmAll, OneWholeIndividualIsEnough) {
  ScreenSession t;
  // Exactly 184 bytes, the smallest file that is accepted and one byte more than the longest one
  // refused above.
  give_database(t, 2 * kIndivRecord);
  t.type("Y");
  EXPECT_EQ(confirm_all(t.session), state::Step::append_notes);
  EXPECT_EQ(t.state().current_rin, 1);
}

TEST(ConfirmAll, LooksTheFileUpWithoutRegardToCaseAndChangesNothing) {
  ScreenSession t;
  give_database(t, 3 * kIndivRecord);
  t.type("q");
  confirm_all(t.session);
  // The count shows that nothing was written at all, which comparing the contents alone would not:
  // the same bytes written back would look unchanged.
  EXPECT_EQ(t.fs.count(os::FileOp::write), 0);
  EXPECT_EQ(testing::read_file(t.file("PAF/INDIV2.DAT")), std::string(3 * kIndivRecord, '\0'));
}

}  // namespace
}  // namespace quillet::select

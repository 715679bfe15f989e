// The banner: its layout and colours, and where each key leads.
#include <gtest/gtest.h>

#include "flow/flow_fixture.h"

namespace quillet::flow {
namespace {

using testing::Stop;

// Row and column count from 1, and the text starts at that column. A blank at the end of a text
// can't be checked through this table, since a row is read back trimmed.
struct BannerLine {
  int row;
  int col;
  const char* text;
};

// Rows missing here are expected to be blank, so a line added to the banner needs an entry too.
constexpr BannerLine kBanner[] = {
    {1, 29, "QUILLET.EXE"},
    {2, 21, "Version 2.9A, 4 Feb 1996"},
    {3, 20, "A VELLUMAR Importing Utility"},
    {8, 10, "This program will add data from any ASCII Text file to"},
    {9, 10, "your internal PAF notes.  It will not edit but can only"},
    {10, 10, "extend or add to your existing notes."},
    {12, 10, "NOTE that you _ARE WRITING_ to your PAF data with this"},
    {13, 10, "program so be sure to HAVE A GOOD CURRENT BACKUP before"},
    {14, 10, "proceeding."},
    {16, 10, "Do not use this program to enter notes if KNOTSCAN.EXE"},
    {17, 10, "indicates an existing problem with your notes."},
    {19, 10, "The author assumes no liability for files damaged by the"},
    {20, 10, "use of this program."},
    {23, 15, "Press <C>ontinue, any other key aborts."},
};

using BannerTest = FlowTest;

TEST_F(BannerTest, EveryRowStandsInPlaceInWhiteButTheKeyLetter) {
  ASSERT_EQ(s.run(Step::banner), Stop::waiting_for_key);
  EXPECT_EQ(s.last_step(), Step::banner);

  // One element more than there are rows, so that screen rows index it directly; element 0 stays
  // unused.
  std::string expected[console::kRows + 1];
  for (const BannerLine& line : kBanner) expected[line.row] = at_col(line.col, line.text);
  for (int r = 1; r <= console::kRows; ++r) EXPECT_EQ(s.row(r), expected[r]) << "row " << r;
  // Row 16 ends in a blank that the trimmed row does not show.
  EXPECT_EQ(s.text_at(16, 64, 1), " ");

  for (int r = 1; r <= console::kRows; ++r) {
    for (int c = 1; c <= console::kCols; ++c) {
      // The text of row 23 starts at column 15, so "Press " fills 15 to 20, "<" stands at 21 and
      // the C at 22.
      const bool key_letter = r == 23 && c == 22;
      EXPECT_EQ(s.colour(r, c), key_letter ? console::kBright : console::kPlain)
          << "(" << r << ", " << c << ")";
    }
  }
  EXPECT_EQ(s.con.row(), 24);  // the prompt ends its line
  EXPECT_EQ(s.con.col(), 1);
}

TEST_F(BannerTest, COrLowerCaseCOpensTheLocationScreenAndArmsTheTrap) {
  for (const char* key : {"C", "c"}) {
    // A new session for each key, because the run leaves the banner and changes the session's
    // state.
    testing::ScreenSession fresh;
    fresh.type(key);
    // The key is used up by the banner, and the run stops at the next screen that wants one. A run
    // stuck on the banner would stop the same way, so the last step tells them apart.
    ASSERT_EQ(fresh.run(Step::banner), Stop::waiting_for_key) << key;
    EXPECT_EQ(fresh.last_step(), Step::data_entry) << key;
    EXPECT_TRUE(fresh.session.trap_armed);
    EXPECT_EQ(fresh.row(1), "");  // the banner is gone
    EXPECT_EQ(fresh.row(3), at_col(14, "Drive:\\path\\ of PAF Data Files :"));
    EXPECT_EQ(fresh.state().repeat_choice, state::RepeatChoice::new_database_same_text);
  }
}

TEST_F(BannerTest, AnyOtherKeyEndsOnTheTerminatedScreen) {
  // Enter and space are included to show that neither counts as a yes; F1 and Up stand for the
  // keys that arrive as a zero byte and a scan code.
  const console::Key keys[] = {"x",
                               "Q",
                               "\r",
                               " ",
                               console::scan_key(console::scan::kF1),
                               console::scan_key(console::scan::kUp)};
  for (const console::Key& key : keys) {
    testing::ScreenSession fresh;
    // Takes one whole key, where type() takes a string of characters, each a key of its own.
    fresh.press(key);
    ASSERT_EQ(fresh.run(Step::banner), Stop::ended);
    EXPECT_EQ(fresh.row(2), at_col(34, "* TERMINATED *")) << fresh.screen();
    EXPECT_FALSE(fresh.session.trap_armed);
  }
}

}  // namespace
}  // namespace quillet::flow

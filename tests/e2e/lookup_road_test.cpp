// The road of a typical run in a pseudo-terminal, on the demo database:
// C at the banner, the locations, Y, S at the target choice, a last name,
// Y on the first candidate, N at the completion text. Only the accepted
// individual's notes change, and the notes file stays consistent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/pty_session.h"
#include "e2e/run_support.h"
#include "support/paf_decoder.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

TEST(LookupRoad, ALastNameAndYesAddTheTextToThatIndividualAlone) {
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(make_demo(dir.str()));
  const std::string text = read_file(dir.file("SAMPLE.TXT"));
  const std::vector<Lines> notes_before = all_notes(dir.str());
  const std::string indiv = read_file(dir.file("INDIV2.DAT"));
  const std::string names = read_file(dir.file("NAME2.DAT"));
  const std::string marriages = read_file(dir.file("MARR2.DAT"));

  PtySession s({.cwd = dir.str()});
  ASSERT_TRUE(s.wait_for_text(23, "Press <C>ontinue"));
  s.type("C");
  ASSERT_TRUE(s.wait_for_text(3, "Data Files :"));
  s.enter("");
  ASSERT_TRUE(s.wait_for_text(5, "Text File :"));
  s.enter("");
  s.enter("SAMPLE.TXT");
  ASSERT_TRUE(s.wait_for_row(10, at(17, "Is the above data correct ? [Y/N]")));
  s.type("Y");
  ASSERT_TRUE(s.wait_for_row(11, at(14, "<S>pecific rin, a <G>roup of rins or to <A>ll rins ?")));
  s.type("S");

  ASSERT_TRUE(s.wait_for_row(1, at(20, "NOTES TO PRINT or TRANFER")));
  ASSERT_TRUE(s.wait_for_row(3, at(10, "1> RIN if known, else [ENTER]  :")));
  s.enter("");
  s.enter("smith");
  s.enter("");
  ASSERT_TRUE(s.wait_for_row(10, at(16, "Is this the individual you want [Y/N] ?")));
  EXPECT_EQ(s.row(4), at(10, "RIN  1         SMITH, John"));
  EXPECT_EQ(s.row(5), at(25, "Born :   12 Mar  1802"));
  EXPECT_EQ(s.row(6), at(25, "Wife : BROWN, Mary"));
  EXPECT_TRUE(s.bold(4, 10));
  EXPECT_FALSE(s.bold(5, 25));
  EXPECT_TRUE(s.bold(10, 49));  // the Y of [Y/N]
  s.type("Y");

  ASSERT_TRUE(
      s.wait_for_row(5, at(11, "You have just added an ASCII Text file to your PAF notes")));
  ASSERT_TRUE(s.wait_for_row(8, at(20, "Would you like to add another file [Y/N] ?")));
  s.type("N");
  const ExitStatus end = s.wait_exit();
  ASSERT_TRUE(end.finished) << s.screen();
  EXPECT_EQ(end.code, 0);

  std::vector<Lines> want = notes_before;
  const Lines added = appended_lines(text);
  want[0].insert(want[0].end(), added.begin(), added.end());
  EXPECT_EQ(all_notes(dir.str()), want);
  EXPECT_EQ(check_database(dir.str()), std::vector<std::string>{});
  // RIN 1 had notes already: no notes pointer changes.
  EXPECT_EQ(read_file(dir.file("INDIV2.DAT")), indiv);
  EXPECT_EQ(read_file(dir.file("NAME2.DAT")), names);
  EXPECT_EQ(read_file(dir.file("MARR2.DAT")), marriages);
}

}  // namespace
}  // namespace quillet::testing

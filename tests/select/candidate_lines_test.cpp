// The date and relative lines of the candidate screen: dates byte for byte,
// the choice between birth and christening, and the relative found through
// the marriage file, with the marriage file closed again every time.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "os/file_error.h"
#include "select/candidate_lines.h"
#include "select/internal/candidate_screen.h"
#include "select/lookup_fixture.h"

namespace quillet::select {
namespace {

using testing::DateBytes;
using testing::packed_date;
using testing::PafFixture;
using testing::ScreenSession;

paf::PackedDate date_of(DateBytes b) { return paf::PackedDate::from(b); }

// The formatting calls take their tables from the program state, so a bare state is filled here
// first, with no screen session or database behind it.
state::ProgramState with_tables() {
  state::ProgramState st;
  fill_date_tables(st);
  return st;
}

TEST(FormatDate, WritesEveryPartWithItsBlanks) {
  struct Case {
    DateBytes bytes;
    const char* text;
  };
  // The limit lies between two rows: 31 Dec 1991 is still written and 1 Jan 1992 gives no text at
  // all. In the last row the second year is the first plus the last argument, 1850 + 255 = 2105. A
  // month without a word drops only the word, and the blanks around it stay.
  const Case cases[] = {
      {{0x73, 0xa1, 0x96, 0x00}, "  5 Mar  1850"},
      {{0x73, 0xa0, 0x00, 0x00}, "Bef    1850"},
      {{0x6b, 0x83, 0x31, 0x01}, "Abt  12 Jun  1720/1721"},
      {{0x6d, 0x61, 0x02, 0x01}, "  Feb  1750/1751"},
      {{0x76, 0xc0, 0x02, 0x00}, "    1900"},
      {{0x7c, 0x76, 0x7f, 0x00}, "Aft  31 Dec  1991"},
      {{0x7c, 0xb0, 0x86, 0x00}, ""},  // 1995: later than the latest year
      {{0x00, 0x02, 0x96, 0x00}, ""},  // year 0
      {packed_date(1992, 1, 1), ""},
      // Months without a word: the rest of the date as usual.
      {packed_date(1850, 13, 5), "  5   1850"},
      {packed_date(1850, 31, 0, 1), "Abt    1850"},
      {packed_date(1850, 1, 1, 2, 255), "  1 Jan  1850/2105"},
  };
  const state::ProgramState st = with_tables();
  for (const Case& c : cases) {
    // Widened to int so that a failing case prints its bytes as numbers and not as raw characters.
    EXPECT_EQ(format_date(date_of(c.bytes), st), c.text)
        << int{c.bytes[0]} << " " << int{c.bytes[1]} << " " << int{c.bytes[2]} << " "
        << int{c.bytes[3]};
  }
}

TEST(PickDate, TakesTheChristeningOnlyWhenTheBirthGivesNoText) {
  struct Case {
    const char* what;
    DateBytes birth;
    DateBytes christening;
    const char* label;
    const char* text;
  };
  // The fallback depends on the text a birth date gives, not on whether its bytes are set: a birth
  // in 1992 is recorded but gives no text, so the christening of 9 Mar 1991 is taken. When neither
  // gives a text, the label stays that of the birth.
  const Case cases[] = {
      {"birth", packed_date(1850, 3, 5), packed_date(1850, 3, 9), "Born : ", "  5 Mar  1850"},
      {"birth year 0", {}, packed_date(1850, 3, 9), "Chr  : ", "  9 Mar  1850"},
      {"birth after 1991", packed_date(1992, 3, 5), packed_date(1991, 3, 9),
       "Chr  : ", "  9 Mar  1991"},
      {"birth in 1991", packed_date(1991, 3, 5), packed_date(1850, 3, 9),
       "Born : ", "  5 Mar  1991"},
      {"neither usable", packed_date(1995, 1, 1), {}, "Born : ", ""},
  };
  const state::ProgramState st = with_tables();
  for (const Case& c : cases) {
    paf::IndividualRecord rec;
    // Both dates are laid straight into the record's bytes at their field offsets, so pick_date is
    // tried without any file.
    std::copy(c.birth.begin(), c.birth.end(),
              rec.bytes.begin() + paf::IndividualRecord::kBirthDate);
    std::copy(c.christening.begin(), c.christening.end(),
              rec.bytes.begin() + paf::IndividualRecord::kChristeningDate);
    const PickedDate picked = pick_date(rec, st);
    EXPECT_EQ(date_label(picked.text, picked.source), c.label) << c.what;
    EXPECT_EQ(picked.text, c.text) << c.what;
  }
  // An empty christening text never earns the christening label.
  EXPECT_EQ(date_label("", DateSource::christening), "Born : ");
}

// The relative line of RIN `rin` in a session over `db`, after `change`
// has altered the written files; the marriage file must be closed again
// whenever it was opened.
std::string relative_of(const PafFixture& db, int rin,
                        const std::function<void(ScreenSession&)>& change = {}) {
  ScreenSession t;
  give_database(t, db);
  // Runs after the files are written and before they are opened, so the lookup below works on the
  // altered files from its first read.
  if (change) change(t);
  LookupFiles files = open_lookup_files(t.session);
  const paf::IndividualRecord candidate = paf::read_individual(files.indiv, rin).record;
  // Reset after the candidate has been read, so that the counts below belong to relative_line
  // alone. Equal counts also hold for a candidate without a marriage, where both are 0.
  t.fs.reset_counts();
  std::string text = relative_line(t.session, files.indiv, files.names, candidate);
  EXPECT_EQ(t.fs.count(os::FileOp::open), t.fs.count(os::FileOp::close)) << "RIN " << rin;
  EXPECT_FALSE(t.session.files.marriages);
  return text;
}

TEST(RelativeLine, NamesTheSpouseElseTheFather) {
  struct Case {
    const char* what;
    std::function<void(PafFixture&)> build;
    int rin;
    const char* text;
  };
  // Individuals get their RINs in the order they are added, from 1. A marriage takes the husband's
  // RIN, the wife's RIN and the children's RINs, with 0 for a partner who is not recorded.
  auto family = [](PafFixture& db) {
    db.individual("SMITH", "John", "Henry").male();  // 1
    db.individual("JONES", "Mary").female();         // 2
    db.individual("SMITH", "Anne").female();         // 3
    db.marriage(1, 2, {3});
  };
  const Case cases[] = {
      {"a husband sees his wife", family, 1, "Wife : JONES, Mary "},
      {"a wife sees her husband", family, 2, "Husband : SMITH, John Henry"},
      {"an unmarried child sees the father", family, 3, "Father : SMITH, John Henry"},
      {"no marriage at all", [](PafFixture& db) { db.individual("SMITH", "John"); }, 1, ""},
      {"a husband whose wife is not recorded sees his father",
       [](PafFixture& db) {
         db.individual("SMITH", "William").male();  // 1
         db.individual("SMITH", "John").male();     // 2
         // John's own marriage has no wife to name, so the lookup goes on to the marriage he is a
         // child of, which gives William.
         db.marriage(2, 0, {});
         db.marriage(1, 0, {2});
       },
       2, "Father : SMITH, William "},
      {"a wife without husband or parents",
       [](PafFixture& db) {
         db.individual("JONES", "Mary").female();
         db.marriage(0, 1, {});
       },
       1, ""},
      {"an unmarried child whose father is not recorded",
       [](PafFixture& db) {
         db.individual("JONES", "Mary").female();  // 1
         db.individual("JONES", "Ann").female();   // 2
         // The mother is recorded here and still not named: a missing father is not replaced by
         // her.
         db.marriage(0, 1, {2});
       },
       2, ""},
      {"a spouse of neither sex has no label",
       [](PafFixture& db) {
         db.individual("SMITH", "John").male();
         // The label follows the sex of the relative, not the candidate's: John is male, but Pat's
         // '?' selects neither "Wife" nor "Husband", and the name stands alone.
         db.individual("JONES", "Pat").sex('?');
         db.marriage(1, 2, {});
       },
       1, "JONES, Pat "},
      {"a relative without any name",
       [](PafFixture& db) {
         db.individual("SMITH", "John").male();
         // With all name parts empty the whole line is dropped, label and separators included.
         db.individual("").female();
         db.marriage(1, 2, {});
       },
       1, ""},
      {"a surname alone keeps both separators",
       [](PafFixture& db) {
         db.individual("SMITH", "John").male();
         // The name is the surname, a comma and blank, the first given name, a blank, and the
         // second. With both given names empty, two blanks remain after the comma.
         db.individual("JONES").female();
         db.marriage(1, 2, {});
       },
       1, "Wife : JONES,  "},
      {"a mixed-case surname in capitals, given names as stored",
       [](PafFixture& db) {
         db.individual("Smith", "Anne").female();
         db.individual("McDonald", "angus", "Og").male();
         db.marriage(2, 1, {});
       },
       1, "Husband : MCDONALD, angus Og"},
      {"a candidate of neither sex sees the father",
       [](PafFixture& db) {
         db.individual("SMITH", "William").male();  // 1
         db.individual("SMITH", "Lee").sex('?');    // 2
         db.individual("BROWN", "Kim").female();    // 3
         db.marriage(1, 0, {2});
         // Lee stands in the husband's place of this marriage, yet Kim is not named: a candidate
         // of neither sex is taken straight to the parents. The next case has no parents, and its
         // line is empty although a spouse is recorded.
         db.marriage(2, 3, {});
       },
       2, "Father : SMITH, William "},
      {"a candidate of neither sex without parents",
       [](PafFixture& db) {
         db.individual("SMITH", "Lee").sex('?');
         db.individual("BROWN", "Kim").female();
         db.marriage(1, 2, {});
       },
       1, ""},
  };
  for (const Case& c : cases) {
    PafFixture db;
    c.build(db);
    EXPECT_EQ(relative_of(db, c.rin), c.text) << c.what;
  }
}

// Data that points nowhere gives no relative, and never a failure.
TEST(RelativeLine, GivesNothingForWhatLiesPastTheEndOrIsMissing) {
  PafFixture db;
  db.individual("SMITH", "John").male();    // 1
  db.individual("JONES", "Mary").female();  // 2
  db.marriage(1, 2, {});
  // Proves that the unaltered data do name the wife, so each empty line below is the effect of its
  // change alone.
  ASSERT_EQ(relative_of(db, 1), "Wife : JONES, Mary ");

  struct Case {
    const char* what;
    std::function<void(ScreenSession&)> change;
  };
  // Entry 1 begins kMarrSize bytes into MARR2.DAT. Cutting the file to kMarrSize removes it whole,
  // and 2 * kMarrSize - 1 leaves it one byte short. The wife's RIN is the two-byte field at offset
  // 2 of that entry; 40000 fits the field but lies far past the two individuals.
  const Case cases[] = {
      {"no MARR2.DAT", [](ScreenSession& t) { std::filesystem::remove(t.file("PAF/MARR2.DAT")); }},
      {"the marriage entry past the end of MARR2.DAT",
       [](ScreenSession& t) { std::filesystem::resize_file(t.file("PAF/MARR2.DAT"), kMarrSize); }},
      {"the marriage entry cut short",
       [](ScreenSession& t) {
         std::filesystem::resize_file(t.file("PAF/MARR2.DAT"), 2 * kMarrSize - 1);
       }},
      {"the wife's RIN past the end of INDIV2.DAT",
       [](ScreenSession& t) { put_u16(t, "MARR2.DAT", kMarrSize + 2, 40000); }},
  };
  for (const Case& c : cases) EXPECT_EQ(relative_of(db, 1, c.change), "") << c.what;

  // A name entry past the end of NAME2.DAT is an empty name part.
  EXPECT_EQ(
      relative_of(db, 1, [](ScreenSession& t) { put_u16(t, "INDIV2.DAT", 2 * kIndivSize, 900); }),
      "Wife : , Mary ");
}

TEST(RelativeLine, LeavesTheMarriageFileClosedAfterAFailedRead) {
  PafFixture db;
  db.individual("SMITH", "John").male();
  db.individual("JONES", "Mary").female();
  db.marriage(1, 2, {});
  ScreenSession t;
  give_database(t, db);
  LookupFiles files = open_lookup_files(t.session);
  const paf::IndividualRecord candidate = paf::read_individual(files.indiv, 1).record;
  t.fs.reset_counts();
  // Armed only after the candidate has been read; set earlier, the failure would strike that read
  // and the marriage file would never be opened.
  t.fs.fail(os::FileOp::read, 1);  // the marriage record
  EXPECT_THROW(relative_line(t.session, files.indiv, files.names, candidate), os::FileError);
  EXPECT_EQ(t.fs.count(os::FileOp::open), 1);
  // The exception leaves relative_line, so this close has to happen on the way out and not after a
  // normal return.
  EXPECT_EQ(t.fs.count(os::FileOp::close), 1);
}

TEST(RelativeLine, OpensNoMarriageFileWithoutAMarriageReference) {
  PafFixture db;
  db.individual("SMITH", "John").male();
  ScreenSession t;
  give_database(t, db);
  LookupFiles files = open_lookup_files(t.session);
  const paf::IndividualRecord candidate = paf::read_individual(files.indiv, 1).record;
  t.fs.reset_counts();
  EXPECT_EQ(relative_line(t.session, files.indiv, files.names, candidate), "");
  // The total covers every kind of operation: the files already open are not read again either.
  EXPECT_EQ(t.fs.total(), 0);
}

TEST(ShowDateAndRelative, WritesRowsFiveAndSixFromColumnTwentyFive) {
  ScreenSession t;
  t.con.place_cursor(4, 10);
  t.con.put_line("RIN  7");
  // The label ends in one blank and the date begins with two, which gives the three blanks before
  // the 5 in row 5.
  show_date_and_relative(t.con, "  5 Mar  1850", DateSource::birth, "Wife : JONES, Mary ");
  EXPECT_EQ(t.row(5), at_col(25, "Born :   5 Mar  1850"));
  // Compared cell by cell over 19 columns because the line ends in a blank, which row() would
  // leave off.
  EXPECT_EQ(t.text_at(6, 25, 19), "Wife : JONES, Mary ");
  EXPECT_EQ(t.con.row(), 7);
  EXPECT_EQ(t.con.col(), 1);

  ScreenSession empty;
  empty.con.place_cursor(4, 10);
  empty.con.put_line("RIN  7");
  // An empty text gets the birth label even with the christening as its source. The empty relative
  // line still takes up row 6, so the cursor ends on row 7 as before.
  show_date_and_relative(empty.con, "", DateSource::christening, "");
  EXPECT_EQ(empty.row(5), at_col(25, "Born :"));
  EXPECT_EQ(empty.row(6), "");
  EXPECT_EQ(empty.con.row(), 7);
}

}  // namespace
}  // namespace quillet::select

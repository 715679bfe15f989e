// The lookup's screens through the memory terminal: the entry screen and
// its title colours, the must-enter prompt, the range check of a typed
// RIN, the candidate screen, the name search with its SEARCHING line and
// not-found line, and every way out (accept, search again, quit).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/grid.h"
#include "console/memory_terminal.h"
#include "flow/step_loop.h"
#include "select/lookup_fixture.h"
#include "select/select_steps.h"

namespace quillet::select {
namespace {

using console::kBright;
using console::kPlain;
using state::Step;
using testing::packed_date;
using testing::PafFixture;
using testing::ScreenSession;
using testing::Stop;

// Twelve individuals: two called John SMITH (1 and 4), four SMITHs in
// all, one without a surname (6), and KING only as a given name.
PafFixture family() {
  PafFixture db;
  db.individual("SMITH", "John", "Henry").male().born(packed_date(1850, 3, 5));  // 1
  db.individual("JONES", "Mary").female();                                       // 2
  db.individual("SMITH", "Anne").female().christened(packed_date(1880, 6, 1));   // 3
  db.individual("SMITH", "John").male();                                         // 4
  db.individual("BROWN", "Tom", "King").male();                                  // 5
  db.individual("", "Nobody").female();                                          // 6
  db.individual("SMITH", "Zoe").female();                                        // 7
  for (int i = 8; i <= 12; ++i) db.individual("GREEN", "Ann").female();
  db.marriage(1, 2, {3});
  return db;
}

// Stands in a key script for a key without a character code (Down).
constexpr char kScanKey = '\x01';

// A session over the family database, with `keys` typed, run from the
// lookup; stops before `until` or at the first key the script lacks.
struct Lookup {
  explicit Lookup(std::string_view keys, Step until = Step::end, const PafFixture& db = family()) {
    give_database(t, db);
    for (char c : keys) {
      if (c == kScanKey) {
        t.press(console::scan_key(console::scan::kDown));
      } else {
        t.type(std::string(1, c));
      }
    }
    stop = t.run(Step::lookup_individual, until);
  }
  ScreenSession t;
  Stop stop;
};

// Row 4 of a candidate screen: "RIN", the number, the name from column 25.
std::string candidate_row(std::string_view rin, std::string_view name) {
  std::string row = at_col(10, "RIN  " + std::string(rin) + " ");
  row.resize(24, ' ');
  return row + std::string(name);
}

const std::string kQuestion = at_col(16, "Is this the individual you want [Y/N] ?");
const std::string kContinue = at_col(24, "<C>ontinue or <Q>uit ?");
const std::string kSearchAgain = at_col(20, "Press <S>earch again or <Q>uit.");

// Records row 10 each time the screen is shown, so that a line that the
// next screen replaces is still seen.
class Row10Watch : public console::MemoryTerminal {
 public:
  void show(const console::Grid& grid, int row, int col) override {
    MemoryTerminal::show(grid, row, col);
    const std::string now = grid.row_trimmed(10);
    if (history.empty() || history.back() != now) history.push_back(now);
  }
  std::vector<std::string> history;
};

// The lookup over the family database on a watched terminal; returns the
// texts row 10 held, in order.
std::vector<std::string> row10_history(std::string_view keys) {
  ScreenSession files;
  give_database(files, family());
  Row10Watch term;
  console::Console con(term);
  state::Session session(con, files.fs);
  session.st = files.state();
  term.type(keys);
  try {
    lookup_individual(session);
  } catch (const console::ScriptExhausted&) {
  }
  return term.history;
}

const std::string kSearching = at_col(30, "** SEARCHING **");

TEST(LookupEntryScreen, AsksForARinThenTheNames) {
  Lookup l("");
  ASSERT_EQ(l.stop, Stop::waiting_for_key);
  const ScreenSession& t = l.t;
  EXPECT_EQ(t.row(1), at_col(20, "NOTES TO PRINT or TRANFER"));
  EXPECT_EQ(t.row(3), at_col(10, "1> RIN if known, else [ENTER]  :"));
  EXPECT_EQ(t.row(4), at_col(10, "2> Last NAME if RIN unknown    :"));
  EXPECT_EQ(t.row(5), at_col(10, "3> First NAME                  :"));
  for (int r : {1, 3, 4, 5}) EXPECT_TRUE(t.all_colour(r, 1, 80, kPlain)) << r;
  EXPECT_EQ(t.con.row(), 3);
  EXPECT_EQ(t.con.col(), 43);
}

// The title takes the colours the attempt before it left.
TEST(LookupEntryScreen, TitleColoursFollowWhatCameBefore) {
  struct Case {
    const char* what;
    const char* keys;
    std::uint8_t colour;
  };
  const Case cases[] = {
      {"first entry", "", kPlain},
      {"after the out-of-range screen", "13\rx", kPlain},
      {"search again after a rejected RIN", "1\rNS", kPlain},
      {"search again after a scan", "\rKING\r\rS", kPlain},
      {"search again after RIN 0", "0\rs", kPlain},
      {"search again after a last name not in the tree", "\rNOSUCH\r\rS", kBright},
      {"search again after a first name not in the tree", "\rSMITH\rZed\rS", kBright},
      {"re-enter at the must-enter prompt", "\r\rR", kBright},
  };
  for (const Case& c : cases) {
    Lookup l(c.keys);
    ASSERT_EQ(l.stop, Stop::waiting_for_key) << c.what;
    EXPECT_EQ(l.t.row(1), at_col(20, "NOTES TO PRINT or TRANFER")) << c.what;
    EXPECT_TRUE(l.t.all_colour(1, 20, 25, c.colour)) << c.what;
    // A fresh screen: nothing of the attempt before is left.
    EXPECT_EQ(l.t.row(3), at_col(10, "1> RIN if known, else [ENTER]  :")) << c.what;
    for (int r = 6; r <= 25; ++r) EXPECT_EQ(l.t.row(r), "") << c.what << ", row " << r;
    EXPECT_EQ(l.t.state().current_rin, 0) << c.what;
    EXPECT_FALSE(l.t.session.files.indiv) << c.what;
    EXPECT_FALSE(l.t.session.files.names) << c.what;
  }
}

TEST(LookupMustEnter, AsksInBrightWhiteAndHearsOnlyReenterOrQuit) {
  Lookup l("\r\rx1\r \x01S");
  ScreenSession& t = l.t;
  ASSERT_EQ(l.stop, Stop::waiting_for_key);
  EXPECT_EQ(t.row(7), at_col(16, "You must enter either a RIN or LAST name"));
  EXPECT_EQ(t.row(9), at_col(22, "Press <R>e-enter, or <Q>uit"));
  EXPECT_TRUE(t.all_colour(7, 16, 40, kBright));
  EXPECT_TRUE(t.all_colour(9, 22, 28, kBright));
  EXPECT_EQ(t.state().last_key, "S");  // every key waited for is kept

  for (const char* quit : {"Q", "q"}) {
    Lookup q(std::string("\r\r") + quit, Step::finish_run);
    EXPECT_EQ(q.stop, Stop::ended) << quit;
    EXPECT_EQ(q.t.last_step(), Step::finish_run) << quit;
    EXPECT_EQ(q.t.state().last_key, quit);
    EXPECT_EQ(q.t.fs.count(os::FileOp::open), 0) << quit;
  }
}

TEST(LookupRin, ShowsTheLastIndividualAndRefusesTheOneAfter) {
  Lookup last("12\r");
  EXPECT_EQ(last.t.row(4), candidate_row("12", "GREEN, Ann"));

  Lookup after("13\r");
  const ScreenSession& t = after.t;
  ASSERT_EQ(after.stop, Stop::waiting_for_key);
  EXPECT_EQ(t.row(4), at_col(15, "***  RIN out of range, Press any key to continue  ***"));
  EXPECT_EQ(t.text_at(5, 24, 31), " RIN must be between 1 and  12 ");
  EXPECT_TRUE(t.all_colour(4, 15, 53, kPlain));
  EXPECT_TRUE(t.all_colour(5, 24, 21, kPlain));
  EXPECT_TRUE(t.all_colour(5, 45, 2, kBright));
  EXPECT_TRUE(t.all_colour(5, 47, 4, kPlain));
  EXPECT_TRUE(t.all_colour(5, 51, 4, kBright));
  for (int r : {1, 2, 3, 6, 7, 10}) EXPECT_EQ(t.row(r), "") << r;
}

TEST(LookupRin, ReadsTheNumberAtTheStartOfTheText) {
  struct Case {
    const char* typed;
    std::string row4;
  };
  const Case cases[] = {
      {"12abc", candidate_row("12", "GREEN, Ann")},
      {"  3", candidate_row("3", "SMITH, Anne")},
      // The typed number is RIN 2 from here on: record 3.4 rounds to 3.
      {"2.4", candidate_row("2", "JONES, Mary")},
  };
  for (const Case& c : cases) {
    Lookup l(std::string(c.typed) + "\r");
    EXPECT_EQ(l.t.row(4), c.row4) << c.typed;
  }
}

// A RIN text whose number is not above 0 searches for the empty names.
TEST(LookupRin, ZeroLettersOrANegativeNumberSearchForEmptyNames) {
  for (const char* typed : {"0", "abc", "-3", "+0.0"}) {
    Lookup l(std::string(typed) + "\r");
    const ScreenSession& t = l.t;
    ASSERT_EQ(l.stop, Stop::waiting_for_key) << typed;
    EXPECT_EQ(t.row(10), at_col(24, "RIN " + std::string(typed) + " not found.")) << typed;
    EXPECT_EQ(t.row(14), kSearchAgain) << typed;
    EXPECT_TRUE(t.all_colour(10, 24, 13, kPlain)) << typed;
    EXPECT_TRUE(t.all_colour(14, 20, 31, kPlain)) << typed;
    EXPECT_EQ(t.row(3), at_col(10, "1> RIN if known, else [ENTER]  : " + std::string(typed)));
  }
}

TEST(LookupCandidate, ShowsRinNameDateAndRelativeAndAsks) {
  Lookup l("1\r");
  const ScreenSession& t = l.t;
  ASSERT_EQ(l.stop, Stop::waiting_for_key);
  EXPECT_EQ(t.row(4), candidate_row("1", "SMITH, John Henry"));
  EXPECT_EQ(t.row(5), at_col(25, "Born :   5 Mar  1850"));
  EXPECT_EQ(t.row(6), at_col(25, "Wife : JONES, Mary"));
  EXPECT_EQ(t.row(10), kQuestion);
  for (int r : {1, 2, 3, 7, 8, 9, 11, 14}) EXPECT_EQ(t.row(r), "") << r;
  EXPECT_TRUE(t.all_colour(4, 10, 32, kBright));
  EXPECT_TRUE(t.all_colour(5, 25, 20, kPlain));
  EXPECT_TRUE(t.all_colour(6, 25, 18, kPlain));
  EXPECT_TRUE(t.all_colour(10, 16, 33, kPlain));
  EXPECT_EQ(t.colour(10, 49), kBright);
  EXPECT_TRUE(t.all_colour(10, 50, 6, kPlain));
  EXPECT_EQ(t.con.row(), 10);
  EXPECT_EQ(t.con.col(), 56);
  EXPECT_EQ(t.tones(), 1);

  // Every key but N and Y is ignored, Enter included.
  Lookup ignored("3\r\rx \x01");
  EXPECT_EQ(ignored.t.row(4), candidate_row("3", "SMITH, Anne"));
  EXPECT_EQ(ignored.t.row(5), at_col(25, "Chr  :   1 Jun  1880"));
  EXPECT_EQ(ignored.t.row(6), at_col(25, "Father : SMITH, John Henry"));
  EXPECT_EQ(ignored.t.row(10), kQuestion);
}

TEST(LookupCandidate, WithoutASurnameShowsOnlyItsGivenNames) {
  Lookup l("1\rNS6\r");
  EXPECT_EQ(l.t.row(4), candidate_row("6", ", Nobody"));
  EXPECT_EQ(l.t.row(5), at_col(25, "Born :"));
  EXPECT_EQ(l.t.row(6), "");
}

// The header may count more individuals than INDIV2.DAT holds; the
// lookup shows what it reads there and leaves the refusal to the engine.
TEST(LookupCandidate, ARecordPastTheEndShowsAsEmpty) {
  PafFixture db = family();
  db.individual_count_text(" 20");
  Lookup l("15\rY", Step::append_notes, db);
  EXPECT_EQ(l.t.row(4), candidate_row("15", ","));
  EXPECT_EQ(l.t.row(5), at_col(25, "Born :"));
  EXPECT_EQ(l.t.row(6), "");
  EXPECT_EQ(l.t.last_step(), Step::append_notes);
  EXPECT_EQ(l.t.state().current_rin, 15);
}

TEST(LookupCandidate, NoOnARinCandidateOffersSearchAgainOverIt) {
  Lookup l("1\rn");
  const ScreenSession& t = l.t;
  ASSERT_EQ(l.stop, Stop::waiting_for_key);
  EXPECT_EQ(t.row(4), candidate_row("1", "SMITH, John Henry"));
  EXPECT_EQ(t.row(10), kQuestion);
  EXPECT_EQ(t.row(14), kSearchAgain);
  EXPECT_TRUE(t.all_colour(14, 20, 31, kPlain));
  EXPECT_FALSE(t.session.files.indiv);
  EXPECT_FALSE(t.session.files.names);

  for (const char* quit : {"Q", "q"}) {
    Lookup q(std::string("1\rn") + quit, Step::finish_run_closing);
    EXPECT_EQ(q.stop, Stop::ended) << quit;
    EXPECT_EQ(q.t.last_step(), Step::finish_run_closing) << quit;
    EXPECT_EQ(q.t.state().last_key, quit);
  }
}

// A RIN text of 0 searches for the empty surname; a tree whose entry 2
// is blank lets that search find RIN 2. The user typed in the RIN field,
// so N there ends the attempt as it does for a typed RIN.
TEST(LookupRin, NoOnACandidateOfTheZeroRinSearchOffersSearchAgain) {
  struct Case {
    const char* keys;
    int row4_rin;
    Step until;
  };
  const Case cases[] = {
      {"0\rn", 2, Step::end},
      {"0\rnQ", 2, Step::finish_run_closing},
  };
  for (const Case& c : cases) {
    ScreenSession t;
    PafFixture db;
    for (int i = 0; i < 3; ++i) db.individual("SMITH", "Ann");
    give_database(t, db);
    t.write("PAF/NAME2.DAT", name_file({{2, "", 0}, {0, "", 0}}));
    for (std::size_t rin : {1, 2, 3}) {
      put_u16(t, "INDIV2.DAT", rin * kIndivSize, rin == 2 ? 2 : 0);
    }
    t.type(c.keys);
    const Stop stop = t.run(Step::lookup_individual, c.until);
    EXPECT_EQ(t.text_at(4, 10, 7), "RIN  " + std::to_string(c.row4_rin) + " ") << c.keys;
    EXPECT_EQ(t.row(10), kQuestion) << c.keys;
    EXPECT_EQ(t.row(14), kSearchAgain) << c.keys;
    EXPECT_TRUE(t.all_colour(14, 20, 31, kPlain)) << c.keys;
    EXPECT_FALSE(t.session.files.indiv) << c.keys;
    if (c.until == Step::end) {
      EXPECT_EQ(stop, Stop::waiting_for_key) << c.keys;
    } else {
      EXPECT_EQ(stop, Stop::ended) << c.keys;
      EXPECT_EQ(t.last_step(), c.until) << c.keys;
    }
  }
}

TEST(LookupName, NoOnANameCandidateOffersContinueOrQuit) {
  Lookup l("\rsmith\rjohn\rN");
  const ScreenSession& t = l.t;
  ASSERT_EQ(l.stop, Stop::waiting_for_key);
  EXPECT_EQ(t.row(4), candidate_row("1", "SMITH, John Henry"));
  EXPECT_EQ(t.row(10), kContinue);
  EXPECT_TRUE(t.all_colour(10, 15, 9, kPlain));
  EXPECT_EQ(t.colour(10, 25), kBright);
  EXPECT_EQ(t.colour(10, 39), kBright);
  EXPECT_TRUE(t.all_colour(10, 26, 13, kPlain));
  EXPECT_EQ(t.row(14), "");
  EXPECT_TRUE(t.session.files.indiv);  // the scan goes on from here

  for (const char* quit : {"Q", "q"}) {
    Lookup q(std::string("\rsmith\rjohn\rN") + quit, Step::finish_run_closing);
    EXPECT_EQ(q.t.last_step(), Step::finish_run_closing) << quit;
    EXPECT_EQ(q.t.state().last_key, quit);
  }
}

// Two John SMITHs in RIN order, typed in lower case; C after the last
// gives the not-found line over the last candidate, folded as searched.
TEST(LookupName, OffersNamesakesInRinOrderThenNotFound) {
  struct Stage {
    const char* keys;
    const char* rin;  // nullptr: the not-found line
  };
  const Stage stages[] = {
      {"\rsmith\rjohn\r", "1"},
      {"\rsmith\rjohn\rNC", "4"},
      {"\rsmith\rjohn\rNcnc", nullptr},
  };
  for (const Stage& s : stages) {
    Lookup l(s.keys);
    ASSERT_EQ(l.stop, Stop::waiting_for_key) << s.keys;
    if (s.rin) {
      EXPECT_EQ(l.t.row(4),
                candidate_row(s.rin, *s.rin == '1' ? "SMITH, John Henry" : "SMITH, John"))
          << s.keys;
      EXPECT_EQ(l.t.row(10), kQuestion) << s.keys;
      EXPECT_EQ(l.t.state().current_rin, std::stod(s.rin));
    } else {
      EXPECT_EQ(l.t.row(4), candidate_row("4", "SMITH, John")) << "the last candidate stays";
      EXPECT_EQ(l.t.row(10), at_col(24, "No other SMITH, John found."));
      EXPECT_TRUE(l.t.all_colour(10, 24, 22, kPlain));
      EXPECT_EQ(l.t.row(14), kSearchAgain);
    }
  }
  EXPECT_EQ(
      row10_history("\rsmith\rjohn\rNcnc"),
      (std::vector<std::string>{"", kSearching, kQuestion, kContinue, kSearching, kQuestion,
                                kContinue, kSearching, at_col(24, "No other SMITH, John found.")}));
}

// Without a first name every SMITH is offered, each once, whatever its
// given names.
TEST(LookupName, OffersEveryCarrierOfTheSurnameOnce) {
  const std::vector<std::string> offered = {"1", "3", "4", "7"};
  std::string keys = "\rSMITH\r\r";
  for (const std::string& rin : offered) {
    Lookup l(keys);
    ASSERT_EQ(l.stop, Stop::waiting_for_key) << keys;
    EXPECT_EQ(l.t.text_at(4, 10, 7), "RIN  " + rin + " ") << keys;
    keys += "NC";
  }
  Lookup l(keys);
  EXPECT_EQ(l.t.row(10), at_col(24, "No other SMITH found."));
}

// A name whose last letter lies above 127 in code page 437 shows whole,
// and typed (the entry holds the code page's byte for a letter typed in
// UTF-8), with blanks after it or not, it is found.
TEST(LookupName, ANameEndingInAnAccentedLetterIsWholeAndFound) {
  PafFixture db;
  db.individual("LAVOIE", "Paul");
  db.individual("LAVOIE", "Andr\x82");  // e acute
  db.individual("ROY", "Zo\x89");       // e diaeresis
  struct Case {
    const char* keys;
    const char* rin;
    const char* name;  // as the screen's code page holds it
  } cases[] = {
      {"\rlavoie\rAndr\x82\r", "2", "LAVOIE, Andr\x82"},
      {"\rLAVOIE\randr\x82   \r", "2", "LAVOIE, Andr\x82"},
      {"\rroy  \rZo\x89\r", "3", "ROY, Zo\x89"},
  };
  for (const Case& c : cases) {
    Lookup l(c.keys, Step::end, db);
    ASSERT_EQ(l.stop, Stop::waiting_for_key) << c.keys;
    EXPECT_EQ(l.t.row(4), candidate_row(c.rin, c.name)) << c.keys;
    EXPECT_EQ(l.t.row(10), kQuestion) << c.keys;
  }
  // "Andr" alone is another name.
  Lookup l("\rlavoie\randr\r", Step::end, db);
  EXPECT_EQ(l.t.row(10), at_col(24, "LAVOIE, Andr not found."));
}

TEST(LookupName, SearchingShowsOnlyWhenTheNamesAreInTheTree) {
  struct Case {
    const char* what;
    const char* keys;
    const char* line;
    std::uint8_t colour;
    bool searched;
  };
  const Case cases[] = {
      {"in the tree, carried by nobody", "\rKING\r\r", "KING not found.", kPlain, true},
      {"last name not in the tree", "\rnosuch\r\r", "NOSUCH not found.", kBright, false},
      {"first name not in the tree", "\rsmith\rzed\r", "SMITH, Zed not found.", kBright, false},
      {"first name of nobody with that surname", "\rSMITH\rMary\r", "SMITH, Mary not found.",
       kPlain, true},
      // Trimmed as the stored names are: both names are in the tree.
      {"trailing blanks", "\rSMITH \rMary  \r", "SMITH, Mary not found.", kPlain, true},
      {"only the first letter of the first name raised", "\rjones\rmary ann\r",
       "JONES, Mary ann not found.", kBright, false},
  };
  for (const Case& c : cases) {
    Lookup l(c.keys);
    const ScreenSession& t = l.t;
    ASSERT_EQ(l.stop, Stop::waiting_for_key) << c.what;
    EXPECT_EQ(t.row(10), at_col(24, c.line)) << c.what;
    EXPECT_TRUE(t.all_colour(10, 24, 40, c.colour)) << c.what;
    EXPECT_EQ(t.row(14), kSearchAgain) << c.what;
    EXPECT_TRUE(t.all_colour(14, 20, 31, c.colour)) << c.what;
    EXPECT_EQ(t.row(3), at_col(10, "1> RIN if known, else [ENTER]  :")) << "the entry screen stays";

    const std::vector<std::string> history = row10_history(c.keys);
    const bool searched = std::find(history.begin(), history.end(), kSearching) != history.end();
    EXPECT_EQ(searched, c.searched) << c.what;
  }
}

// When the exact search finds nobody and names alike are carried by
// someone, the search blind to accents is offered before "not found".
TEST(LookupName, OffersTheSearchBlindToAccentsWhenTheExactOneFindsNobody) {
  PafFixture db;
  db.individual("LAVOIE", "Andr\x82");  // 1, e acute in code page 437
  db.individual("BAUER", "J\x81rgen");  // 2, u umlaut
  db.individual("BAUER", "Karl");       // 3
  const std::string offer = at_col(24, "No BAUER, Jurgen. Search ignoring accents? (Y/N)");
  {
    Lookup l("\rbauer\rjurgen\r", Step::end, db);
    ASSERT_EQ(l.stop, Stop::waiting_for_key);
    EXPECT_EQ(l.t.row(10), offer);
  }
  {
    Lookup l("\rbauer\rjurgen\rYY", Step::append_notes, db);
    ASSERT_EQ(l.stop, Stop::ended);
    EXPECT_EQ(l.t.state().current_rin, 2);
  }
  {
    Lookup l("\rLavoie\rAndre\ryNC", Step::end, db);  // offered, refused, gone on
    ASSERT_EQ(l.stop, Stop::waiting_for_key);
    EXPECT_EQ(l.t.row(10), at_col(24, "No other LAVOIE, Andre found."));
  }
  {
    Lookup l("\rbauer\rjurgen\rn", Step::end, db);
    ASSERT_EQ(l.stop, Stop::waiting_for_key);
    EXPECT_EQ(l.t.row(10), at_col(24, "BAUER, Jurgen not found."));
    EXPECT_EQ(l.t.row(14), kSearchAgain);
  }
  {
    Lookup l("\rbauer\rhans\r", Step::end, db);  // nobody alike: not found at once
    EXPECT_EQ(l.t.row(10), at_col(24, "BAUER, Hans not found."));
  }
}

TEST(LookupEnd, AcceptingStartsTheEngineWithTheFilesClosed) {
  struct Case {
    const char* keys;
    notes::Rin rin;
  };
  const Case cases[] = {
      {"7\rY", 7},
      {"\rSMITH\rjohn\ry", 1},
      {"\rSMITH\rjohn\rNCY", 4},
      {"\rGREEN\r\rncNCnCY", 11},
      {"1\rNs\rjones\r\rY", 2},
  };
  for (const Case& c : cases) {
    Lookup l(c.keys, Step::append_notes);
    ASSERT_EQ(l.stop, Stop::ended) << c.keys;
    EXPECT_EQ(l.t.last_step(), Step::append_notes) << c.keys;
    EXPECT_EQ(l.t.state().current_rin, c.rin) << c.keys;
    EXPECT_FALSE(l.t.session.files.indiv) << c.keys;
    EXPECT_FALSE(l.t.session.files.names) << c.keys;
    EXPECT_FALSE(l.t.session.files.marriages) << c.keys;
    EXPECT_EQ(l.t.fs.count(os::FileOp::open), l.t.fs.count(os::FileOp::close)) << c.keys;
  }
}

TEST(LookupEnd, QuitAtTheNotFoundLineEndsAtTheClosingStep) {
  for (const char* quit : {"Q", "q"}) {
    Lookup l(std::string("\rKING\r\r") + quit, Step::finish_run_closing);
    EXPECT_EQ(l.t.last_step(), Step::finish_run_closing) << quit;
    EXPECT_EQ(l.t.state().last_key, quit);
  }
}

// A file that cannot be opened or read goes to the program's trap, which
// waits for restart or quit; what the lookup holds open is closed there.
TEST(LookupEnd, AFailedFileGoesToTheTrap) {
  struct Case {
    const char* what;
    os::FileOp op;
    int nth;
  };
  const Case cases[] = {
      {"INDIV2.DAT does not open", os::FileOp::open, 1},
      {"NAME2.DAT does not open", os::FileOp::open, 2},
      {"MARR2.DAT does not open", os::FileOp::open, 3},
      {"a read fails", os::FileOp::read, 2},
  };
  for (const Case& c : cases) {
    ScreenSession t;
    give_database(t, family());
    t.session.trap_armed = true;
    t.fs.fail(c.op, c.nth);
    t.type("\rSMITH\r\rQ");
    EXPECT_EQ(t.run(Step::lookup_individual, Step::finish_run_closing), Stop::ended) << c.what;
    EXPECT_EQ(t.last_step(), Step::finish_run_closing) << c.what;
    EXPECT_EQ(t.state().last_key, "Q") << c.what;
    EXPECT_FALSE(t.session.files.marriages) << c.what;
  }
}

}  // namespace
}  // namespace quillet::select

// The RIN list entry of a group run: the entry and confirmation screens,
// the answers, what happens to entries that are no RIN of the database,
// a list too long for its rows, and whole group runs through the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/key.h"
#include "select/select_steps.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/screen_session.h"

namespace quillet::select {
namespace {

using console::kBright;
using console::kPlain;
using testing::Lines;
using testing::ScreenSession;

constexpr std::size_t kIndivRecord = 92;
const std::string at18(17, ' ');

// A session whose INDIV2.DAT holds a header and `individuals` records,
// followed by `tail` bytes of an incomplete record (only its length is
// measured here).
void give_database(ScreenSession& t, std::size_t individuals, std::size_t tail = 0) {
  t.write("PAF/INDIV2.DAT", std::string((individuals + 1) * kIndivRecord + tail, '\0'));
  t.state().db.data_dir = "PAF\\";
  t.state().db.indiv = "PAF\\indiv2.dat";
  t.state().text_name = "SAMPLE.TXT";
  t.state().target = notes::Target::group;
}

bool blank_screen(const ScreenSession& t) {
  for (int r = 1; r <= console::kRows; ++r) {
    if (!t.row(r).empty()) return false;
  }
  return true;
}

// rin_list as it should stand: the given entries, then zeros.
std::array<notes::Rin, state::kRinListCapacity> list_of(const std::vector<notes::Rin>& rins) {
  std::array<notes::Rin, state::kRinListCapacity> list{};
  for (std::size_t i = 0; i < rins.size(); ++i) list[i] = rins[i];
  return list;
}

TEST(EnterRinList, TheEntryEchoesInWhiteBelowTheInstruction) {
  ScreenSession t;
  give_database(t, 50);
  t.con.set_colours(console::kBrightWhite, console::kBlack);  // as a field left them
  t.con.put_text("left over");
  t.type("2,4,6");
  EXPECT_EQ(t.run(state::Step::enter_rin_list), testing::Stop::waiting_for_key);
  EXPECT_EQ(t.row(1), "Enter up to 200 RIN numbers separated by commas.");
  EXPECT_EQ(t.row(2), "You can enter RIN strings separated by a hyphen.");
  EXPECT_EQ(t.row(3), "Examples:  2,4,6,12-20,40-54,60,65");
  EXPECT_EQ(t.row(4), "2,4,6");
  for (int r = 1; r <= 3; ++r) EXPECT_TRUE(t.all_colour(r, 1, 50, kPlain)) << r;
  EXPECT_TRUE(t.all_colour(4, 1, 5, kPlain));
  EXPECT_EQ(t.con.row(), 4);
  EXPECT_EQ(t.con.col(), 6);
  for (int r = 5; r <= console::kRows; ++r) EXPECT_EQ(t.row(r), "") << r;
}

TEST(EnterRinList, TheConfirmationShowsTheSortedListBelowTheEntry) {
  ScreenSession t;
  give_database(t, 50);
  t.enter("30,5,12");
  EXPECT_EQ(t.run(state::Step::enter_rin_list), testing::Stop::waiting_for_key);
  EXPECT_EQ(t.row(3), "Examples:  2,4,6,12-20,40-54,60,65");  // not cleared
  EXPECT_EQ(t.row(4), "30,5,12");
  EXPECT_EQ(t.row(6), at18 + "You have just requested to add SAMPLE.TXT");
  EXPECT_EQ(t.row(7), at18 + "to RINs:");
  EXPECT_EQ(t.text_at(8, 1, 15), " 5   12   30   ");
  EXPECT_EQ(t.row(9), "");
  EXPECT_EQ(t.row(18), at18 + "Are you sure this is what you want to do ?");
  EXPECT_EQ(t.row(20), at18 + "<Y>es, <R>e-enter, or <Q>uit");
  for (int r : {6, 7, 8, 18}) EXPECT_TRUE(t.all_colour(r, 1, 80, kPlain)) << r;
  for (int col : {19, 26, 41}) EXPECT_EQ(t.colour(20, col), kBright) << col;
  EXPECT_TRUE(t.all_colour(20, 18, 1, kPlain));
  EXPECT_TRUE(t.all_colour(20, 20, 6, kPlain));
  EXPECT_TRUE(t.all_colour(20, 27, 14, kPlain));
  EXPECT_TRUE(t.all_colour(20, 42, 5, kPlain));
  EXPECT_EQ(t.con.row(), 21);  // the prompt ends its line
  EXPECT_EQ(t.tones(), 0);
}

struct KeyCase {
  const char* what;
  console::Key key;
  state::Step next;
  notes::Rin current_rin;
  notes::Rin group_stop_rin;
  std::uint32_t group_next;
  console::Key last_key;
};

TEST(EnterRinList, YesStartsTheRunReenterRestartsAnythingElseQuits) {
  const KeyCase cases[] = {
      {"Y", "Y", state::Step::append_notes, 5, 30, 2, "Y"},
      {"y", "y", state::Step::append_notes, 5, 30, 2, "y"},
      {"R", "R", state::Step::reset_all, 0, 0, 0, "R"},
      {"r", "r", state::Step::reset_all, 0, 0, 0, "r"},
      {"Q", "Q", state::Step::finish_run, 0, 0, 0, "Q"},
      {"q", "q", state::Step::finish_run, 0, 0, 0, "Q"},
      {"other letter", "n", state::Step::finish_run, 0, 0, 0, "Q"},
      {"digit", "1", state::Step::finish_run, 0, 0, 0, "Q"},
      {"Enter", "\r", state::Step::finish_run, 0, 0, 0, "Q"},
      {"arrow", console::scan_key(console::scan::kDown), state::Step::finish_run, 0, 0, 0, "Q"},
  };
  for (const auto& c : cases) {
    ScreenSession t;
    give_database(t, 50);
    t.state().rin_list.fill(9);  // a list of an earlier run
    t.enter("30,5,12,5");
    t.press(c.key);
    EXPECT_EQ(enter_rin_list(t.session), c.next) << c.what;
    EXPECT_EQ(t.state().current_rin, c.current_rin) << c.what;
    EXPECT_EQ(t.state().group_stop_rin, c.group_stop_rin) << c.what;
    EXPECT_EQ(t.state().group_next, c.group_next) << c.what;
    EXPECT_EQ(t.state().last_key, c.last_key) << c.what;
    EXPECT_EQ(t.state().rin_list, list_of({5, 12, 30})) << c.what;
    EXPECT_TRUE(blank_screen(t)) << c.what << "\n" << t.screen();
  }
}

// A list of single RINs is far longer than a path: 201 of them, typed one
// by one, still reach the parse, which takes the first 200.
TEST(EnterRinList, TwoHundredAndOneTypedRinsGiveTheFirst200) {
  std::string typed;
  std::vector<notes::Rin> first200;
  for (notes::Rin rin = 1; rin <= 201; ++rin) {
    typed += (rin > 1 ? "," : "") + std::to_string(rin);
    if (rin <= 200) first200.push_back(rin);
  }
  ScreenSession t;
  give_database(t, 250);
  t.enter(typed);
  t.type("Y");
  EXPECT_EQ(enter_rin_list(t.session), state::Step::append_notes);
  EXPECT_EQ(t.state().rin_list, list_of(first200));
  EXPECT_EQ(t.state().current_rin, 1);
  EXPECT_EQ(t.state().group_stop_rin, 200);
}

struct InvalidCase {
  const char* what;
  std::size_t individuals;
  std::size_t tail;  // bytes of an incomplete record after them
  std::string typed;
  std::string row8;
  std::vector<notes::Rin> rins;
};

TEST(EnterRinList, EntriesThatAreNoRinOfTheDatabaseAreNotShownNorRun) {
  const InvalidCase cases[] = {
      {"zeros, fractions, beyond the last", 10, 0, "0,2.5,11,7,,10,abc", " 7   10", {7, 10}},
      {"a leading hyphen", 10, 0, "-3", " 1   2   3", {1, 2, 3}},
      {"a descending range", 10, 0, "12-8", " 8   9   10", {8, 9, 10}},
      {"an incomplete last record", 10, 46, "10,11", " 10", {10}},
      {"the incomplete record itself", 9, 46, "9,10", " 9", {9}},
  };
  for (const auto& c : cases) {
    ScreenSession t;
    give_database(t, c.individuals, c.tail);
    t.enter(c.typed);
    EXPECT_EQ(t.run(state::Step::enter_rin_list), testing::Stop::waiting_for_key) << c.what;
    EXPECT_EQ(t.row(8), c.row8) << c.what;
    EXPECT_EQ(t.state().rin_list, list_of(c.rins)) << c.what;

    ScreenSession u;
    give_database(u, c.individuals, c.tail);
    u.enter(c.typed);
    u.type("Y");
    EXPECT_EQ(enter_rin_list(u.session), state::Step::append_notes) << c.what;
    EXPECT_EQ(u.state().current_rin, c.rins.front()) << c.what;
    EXPECT_EQ(u.state().group_stop_rin, c.rins.back()) << c.what;
  }
}

// The list shown is the run's own order, each RIN once; the repeats left
// out are named below the prompt.
TEST(EnterRinList, TheListShownIsWhatTheRunExtends) {
  const std::pair<const char*, const char*> cases[] = {
      {"5,5", " 5"},         {"3,3,5", " 3   5"},       {"3,5,5", " 3   5"},
      {"2,2,2,3", " 2   3"}, {"4,1,4,2", " 1   2   4"}, {"1-3,2", " 1   2   3"},
  };
  for (const auto& [typed, shown] : cases) {
    ScreenSession t;
    give_database(t, 10);
    t.enter(typed);
    EXPECT_EQ(t.run(state::Step::enter_rin_list), testing::Stop::waiting_for_key) << typed;
    EXPECT_EQ(t.row(8), shown) << typed;
  }
}

struct LeftOutCase {
  std::string typed;
  std::vector<std::string> rows;  // 22 to 24
};

// Nothing typed is dropped without a word: below the prompt stand the
// entries cut at the 200th, those that are no RIN of the database and the
// RINs typed more than once. The prompt still ends its line.
TEST(EnterRinList, WhatTheListLeavesOutIsSaidBelowThePrompt) {
  const LeftOutCase cases[] = {
      {"1-3", {"", "", ""}},
      {"1-3,2", {"Taken once, typed more than once: 2", "", ""}},
      {"10000-10300", {"Only the first 200 entries are taken; left out: 10200-10300", "", ""}},
      {"-3", {"Left out, not a RIN of this data base: -3 -2 -1 0", "", ""}},
      {"7-", {"Left out, not a RIN of this data base: 0", "", ""}},
      {"0,20001,2.5", {"Left out, not a RIN of this data base: 0 20001 2.5", "", ""}},
      {"1-250,5,5,0", {"Only the first 200 entries are taken; left out: 201-250,5,5,0", "", ""}},
      {"1-197,30000,1,1",
       {"Left out, not a RIN of this data base: 30000", "Taken once, typed more than once: 1", ""}},
  };
  for (const auto& c : cases) {
    ScreenSession t;
    give_database(t, 20000);
    t.enter(c.typed);
    EXPECT_EQ(t.run(state::Step::enter_rin_list), testing::Stop::waiting_for_key) << c.typed;
    for (int r = 22; r <= 24; ++r) EXPECT_EQ(t.row(r), c.rows[r - 22]) << c.typed << " " << r;
    EXPECT_EQ(t.con.row(), 21) << c.typed;
  }
}

TEST(EnterRinList, ALongNoteEndsInDotsAtColumn80) {
  std::string typed;
  for (int i = 0; i < 40; ++i) typed += "0." + std::to_string(i + 1) + ",";
  ScreenSession t;
  give_database(t, 10);
  t.enter(typed);
  EXPECT_EQ(t.run(state::Step::enter_rin_list), testing::Stop::waiting_for_key);
  EXPECT_EQ(t.row(22).size(), 80u);
  EXPECT_TRUE(t.row(22).starts_with("Left out, not a RIN of this data base: 0.1 0.2 "));
  EXPECT_TRUE(t.row(22).ends_with(" ...")) << t.row(22);
  EXPECT_EQ(t.row(18), at18 + "No valid RINs were entered.");
}

TEST(EnterRinList, AListWithoutAValidRinCannotBeStarted) {
  const std::string typed[] = {"", "0", "11", "2.5", ",,,", "-0", "abc"};
  for (const auto& line : typed) {
    ScreenSession t;
    give_database(t, 10);
    t.enter(line);
    EXPECT_EQ(t.run(state::Step::enter_rin_list), testing::Stop::waiting_for_key) << line;
    EXPECT_EQ(t.row(7), at18 + "to RINs:") << line;
    EXPECT_EQ(t.row(8), "") << line;
    EXPECT_EQ(t.row(18), at18 + "No valid RINs were entered.") << line;
    EXPECT_EQ(t.row(20), at18 + "<R>e-enter or <Q>uit ?") << line;
    EXPECT_EQ(t.colour(20, 19), kBright) << line;
    EXPECT_EQ(t.colour(20, 33), kBright) << line;
    EXPECT_TRUE(t.all_colour(20, 20, 13, kPlain)) << line;
    EXPECT_EQ(t.state().rin_list, list_of({})) << line;
  }

  const KeyCase keys[] = {
      {"Y", "Y", state::Step::finish_run, 0, 0, 0, "Q"},
      {"y", "y", state::Step::finish_run, 0, 0, 0, "Q"},
      {"R", "R", state::Step::reset_all, 0, 0, 0, "R"},
      {"r", "r", state::Step::reset_all, 0, 0, 0, "r"},
      {"q", "q", state::Step::finish_run, 0, 0, 0, "Q"},
      {"Enter", "\r", state::Step::finish_run, 0, 0, 0, "Q"},
  };
  for (const auto& c : keys) {
    ScreenSession t;
    give_database(t, 10);
    t.enter("0,11");
    t.press(c.key);
    EXPECT_EQ(enter_rin_list(t.session), c.next) << c.what;
    EXPECT_EQ(t.state().current_rin, 0) << c.what;
    EXPECT_EQ(t.state().group_stop_rin, 0) << c.what;
    EXPECT_EQ(t.state().last_key, c.last_key) << c.what;
    EXPECT_TRUE(blank_screen(t)) << c.what;
  }
}

TEST(EnterRinList, ADatabaseWithoutIndividualsTakesNoRin) {
  ScreenSession t;
  t.write("PAF/INDIV2.DAT", std::string(kIndivRecord + 10, '\0'));
  t.state().db.indiv = "PAF\\indiv2.dat";
  t.state().target = notes::Target::group;
  t.enter("1");
  t.type("Y");
  EXPECT_EQ(enter_rin_list(t.session), state::Step::finish_run);
  EXPECT_EQ(t.state().current_rin, 0);
}

TEST(EnterRinList, AnIndividualFileThatCannotBeOpenedEndsInTheRestartOrQuitWait) {
  ScreenSession t;
  t.state().db.indiv = "PAF\\indiv2.dat";  // no such file
  t.state().target = notes::Target::group;
  t.session.trap_armed = true;
  t.enter("3");
  t.type("Y");  // not an answer to the wait: it is ignored
  EXPECT_EQ(t.run(state::Step::enter_rin_list), testing::Stop::waiting_for_key);
  EXPECT_EQ(t.last_step(), state::Step::restart_or_quit);
  EXPECT_EQ(t.state().current_rin, 0);
  EXPECT_EQ(t.row(18), "");
}

// Rows 8 to 17 as one text of 800 cells.
std::string list_rows(const ScreenSession& t) {
  std::string cells;
  for (int r = 8; r <= 17; ++r) cells += t.text_at(r, 1, console::kCols);
  return cells;
}

// What the list writes for RINs from..to: " n " and one more blank each.
std::string written(int from, int to) {
  std::string text;
  for (int rin = from; rin <= to; ++rin) text += " " + std::to_string(rin) + "  ";
  return text;
}

struct LongCase {
  const char* what;
  std::string typed;
  std::string cells;  // rows 8 to 17, blanks to the end
};

TEST(EnterRinList, ALongListLeavesTheQuestionAndThePromptReadable) {
  auto padded = [](std::string text) {
    text.resize(800, ' ');
    return text;
  };
  const LongCase cases[] = {
      // 36 + 450 + 6 x 52 cells: all of it fits, up to column 78 of row 17.
      {"fits", "1-151", padded(written(1, 151))},
      // 786 + 7 + 7 cells: the last blank stands in column 80 of row 17.
      {"fills the rows", "1-149,1000,1001", padded(written(1, 149) + written(1000, 1001))},
      // 786 + 7 + 8 cells, one too many: the head that leaves room for the
      // count, then the count.
      {"one cell too long", "1-149,1000,10000", padded(written(1, 148) + "... 151 RINs in all")},
      {"200 entries", "1-200", padded(written(1, 148) + "... 200 RINs in all")},
  };
  for (const auto& c : cases) {
    ScreenSession t;
    give_database(t, 20000);
    t.enter(c.typed);
    EXPECT_EQ(t.run(state::Step::enter_rin_list), testing::Stop::waiting_for_key) << c.what;
    EXPECT_EQ(list_rows(t), c.cells) << c.what << "\n" << t.screen();
    EXPECT_EQ(t.row(18), at18 + "Are you sure this is what you want to do ?") << c.what;
    EXPECT_EQ(t.row(19), "") << c.what;
    EXPECT_EQ(t.row(20), at18 + "<Y>es, <R>e-enter, or <Q>uit") << c.what;
  }
}

// A whole group run from the banner on a database of ten individuals,
// with a text of one line: each visit adds an empty line and "AB".
struct RunCase {
  const char* what;
  std::string typed;
  std::vector<int> visits;  // [rin - 1]: how often the text was added
  std::vector<notes::Rin> list;
};

TEST(EnterRinList, AGroupRunExtendsEachListedRinOnce) {
  const RunCase cases[] = {
      {"repeated entry", "3,3,5", {0, 0, 1, 0, 1, 0, 0, 0, 0, 0}, {3, 5}},
      {"repeated largest entry", "5,5", {0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, {5}},
      {"a repeat inside a range", "1-3,2", {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3}},
      {"a list that ends with 7", "7,2-4", {0, 1, 1, 1, 0, 0, 1, 0, 0, 0}, {2, 3, 4, 7}},
      {"a single entry", "7", {0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, {7}},
      {"entries beyond the database", "12,9,0,11", {0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, {9}},
  };
  for (const auto& c : cases) {
    ScreenSession t;
    testing::PafFixture db;
    std::vector<Lines> before;
    for (int rin = 1; rin <= 10; ++rin) {
      auto& person = db.individual("SMITH", "Child" + std::to_string(rin));
      if (rin % 2 == 1) {
        person.notes({"old " + std::to_string(rin)});
        before.push_back({"old " + std::to_string(rin)});
      } else {
        before.push_back({});
      }
    }
    std::filesystem::create_directories(t.file("PAF"));
    db.write(t.file("PAF"));
    t.write("TXT/NEW.TXT", "AB\r\n");

    t.type("C");
    t.enter("PAF");
    t.enter("TXT");
    t.enter("NEW.TXT");
    t.type("Y");  // the locations are right
    t.type("g");  // a group of RINs
    t.enter(c.typed);
    t.type("y");  // sure
    t.type("n");  // no other file
    EXPECT_EQ(t.run(), testing::Stop::ended) << c.what << "\n" << t.screen();

    const std::string dir = t.file("PAF");
    for (int rin = 1; rin <= 10; ++rin) {
      Lines expected = before[static_cast<std::size_t>(rin - 1)];
      for (int i = 0; i < c.visits[static_cast<std::size_t>(rin - 1)]; ++i) {
        expected.push_back("");
        expected.push_back("AB");
      }
      EXPECT_EQ(testing::notes_of(dir, rin), expected) << c.what << " RIN " << rin;
    }
    EXPECT_EQ(testing::check_database(dir), std::vector<std::string>{}) << c.what;
    // Every carry between individuals brought the whole list back.
    EXPECT_EQ(t.state().rin_list, list_of(c.list)) << c.what;
    EXPECT_FALSE(std::filesystem::exists(t.file("REPEAT.$$$"))) << c.what;
  }
}

}  // namespace
}  // namespace quillet::select

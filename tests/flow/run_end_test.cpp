// The end of a run: the completion text and its question, the TERMINATED
// screen after every quit, and the repeat menu with what each choice keeps.
#include <gtest/gtest.h>

#include <filesystem>

#include "flow/flow_fixture.h"

namespace quillet::flow {
namespace {

using console::kBright;
using console::kPlain;
using testing::Stop;

using RunEndTest = FlowTest;

bool shows_terminated(const testing::ScreenSession& s) {
  return s.row(2) == FlowTest::at_col(34, "* TERMINATED *") && s.all_colour(2, 34, 14, kBright) &&
         s.row(5) ==
             FlowTest::at_col(11, "You have just used QUILLET.EXE but have not entered any text") &&
         s.row(6) == FlowTest::at_col(27, "files into your PAF notes.") &&
         s.all_colour(5, 11, 60, kPlain);
}

TEST_F(RunEndTest, ACompletedRunShowsTheCompletionTextAndAsks) {
  s.state().target = notes::Target::single;
  s.session.tally = {true, 1, {}, 7};
  ASSERT_EQ(s.run(Step::finish_run), Stop::waiting_for_key);
  EXPECT_EQ(s.last_step(), Step::finish_run);
  EXPECT_EQ(s.row(2), at_col(32, "** FINISHED **"));
  EXPECT_TRUE(s.all_colour(2, 32, 14, kBright));
  EXPECT_EQ(s.row(5), at_col(11, "You have just added an ASCII Text file to your PAF notes"));
  EXPECT_EQ(s.row(6), at_col(30, "using QUILLET.EXE"));
  EXPECT_EQ(s.row(7), "");
  EXPECT_EQ(s.text_at(8, 20, 43), "Would you like to add another file [Y/N] ? ");
  EXPECT_TRUE(s.all_colour(8, 20, 36, kPlain));
  EXPECT_EQ(s.colour(8, 56), kBright);
  EXPECT_TRUE(s.all_colour(8, 57, 6, kPlain));
  EXPECT_EQ(s.con.row(), 8);  // the cursor waits after the question
  EXPECT_EQ(s.con.col(), 63);
  EXPECT_EQ(s.state().target, notes::Target::none);
  EXPECT_EQ(s.row(10), at_col(11, "Notes extended: 1 individual received the text"));
  EXPECT_TRUE(s.all_colour(10, 11, 46, kPlain));
  EXPECT_EQ(s.row(11), "");
}

// Below the question, what the run did: how many received the text and
// which RINs were left unchanged, the first ones by number and then a
// count. A run in which nobody received the text says so on row 5.
TEST_F(RunEndTest, TheCompletionTextSaysWhatTheRunDid) {
  std::vector<notes::Rin> many;
  for (notes::Rin rin = 1000; rin < 1030; ++rin) many.push_back(rin);
  struct Case {
    const char* what;
    state::RunTally tally;
    const char* row5;
    const char* row10;
    const char* row11;
  };
  const char* kAdded = "You have just added an ASCII Text file to your PAF notes";
  const char* kNone = "You have added no text to your PAF notes";
  const Case cases[] = {
      {"three extended",
       {true, 3, {}, 9},
       kAdded,
       "Notes extended: 3 individuals received the text",
       ""},
      {"some left unchanged",
       {true, 2, {4, 6}, 7},
       kAdded,
       "Notes extended: 2 individuals received the text",
       "Left unchanged: 2 individuals, RIN # 4, 6"},
      {"none received it",
       {true, 0, {5}, std::nullopt},
       kNone,
       "Notes extended: 0 individuals received the text",
       "Left unchanged: 1 individual, RIN # 5"},
      {"more left unchanged than the row holds",
       {true, 1, many, 1},
       kAdded,
       "Notes extended: 1 individual received the text",
       "Left unchanged: 30 individuals, RIN # 1000, 1001, 1002 and 27 more"},
      {"the engine never ran", {}, kNone, "", ""},
  };
  for (const Case& c : cases) {
    testing::ScreenSession fresh;
    fresh.session.tally = c.tally;
    ASSERT_EQ(fresh.run(Step::finish_run), Stop::waiting_for_key) << c.what;
    EXPECT_EQ(fresh.row(5), at_col(11, c.row5)) << c.what;
    EXPECT_EQ(fresh.row(6), at_col(30, "using QUILLET.EXE")) << c.what;
    EXPECT_EQ(fresh.row(10), *c.row10 ? at_col(11, c.row10) : "") << c.what;
    EXPECT_EQ(fresh.row(11), *c.row11 ? at_col(11, c.row11) : "") << c.what;
    EXPECT_LE(fresh.row(11).size(), 80u) << c.what;
    EXPECT_EQ(fresh.con.row(), 8) << c.what;
    EXPECT_EQ(fresh.con.col(), 63) << c.what;
  }
}

TEST_F(RunEndTest, TheAnswerToAnotherFileDecidesTheEnd) {
  struct Case {
    console::Key key;
    Stop stop;
    Step last;
    bool terminated;
  };
  const Case cases[] = {
      {"Y", Stop::waiting_for_key, Step::repeat_menu, false},
      {"y", Stop::waiting_for_key, Step::repeat_menu, false},
      {"N", Stop::ended, Step::finish_run, false},
      {"n", Stop::ended, Step::finish_run, false},
      {"x", Stop::ended, Step::terminated_screen, true},
      {"\r", Stop::ended, Step::terminated_screen, true},
      {console::scan_key(console::scan::kF10), Stop::ended, Step::terminated_screen, true},
  };
  for (const Case& c : cases) {
    testing::ScreenSession fresh;
    fresh.press(c.key);
    EXPECT_EQ(fresh.run(Step::finish_run), c.stop);
    EXPECT_EQ(fresh.last_step(), c.last);
    EXPECT_EQ(shows_terminated(fresh), c.terminated) << fresh.screen();
    if (c.last == Step::finish_run) {
      EXPECT_TRUE(screen_blank(fresh)) << fresh.screen();  // N clears and ends
    }
  }
}

TEST_F(RunEndTest, AQuitEndsOnTheTerminatedScreenFromEitherEntry) {
  for (Step entry : {Step::finish_run, Step::finish_run_closing}) {
    for (const char* quit : {"Q", "q"}) {
      testing::ScreenSession fresh;
      fresh.state().last_key = quit;
      ASSERT_EQ(fresh.run(entry), Stop::ended);
      EXPECT_EQ(fresh.last_step(), Step::terminated_screen);
      EXPECT_TRUE(shows_terminated(fresh)) << fresh.screen();
      EXPECT_EQ(fresh.row(1), "");
      EXPECT_EQ(fresh.row(3), "");
      EXPECT_EQ(fresh.row(4), "");
      EXPECT_EQ(fresh.row(7), "");
    }
  }
}

TEST_F(RunEndTest, TheClosingEntryDrawsNoTitle) {
  s.con.place_cursor(3, 1);
  s.session.tally.extended = 1;
  ASSERT_EQ(s.run(Step::finish_run_closing), Stop::waiting_for_key);
  EXPECT_EQ(s.row(2), "");
  EXPECT_EQ(s.row(5), at_col(11, "You have just added an ASCII Text file to your PAF notes"));
}

// The closing step catches its own close failure: with the trap disarmed
// the failure would escape the loop, so the unarmed cases show that no
// failure reaches the trap.
TEST_F(RunEndTest, AFailureClosingTheRunsFilesIsIgnoredByTheClosingStep) {
  struct Case {
    const char* last_key;
    bool terminated;
    bool armed;
  };
  for (const Case c : {Case{"", false, true}, Case{"Q", true, true}, Case{"", false, false},
                       Case{"Q", true, false}}) {
    testing::ScreenSession fresh;
    fresh.write("a", "x");
    fresh.write("b", "y");
    fresh.session.files.indiv = fresh.fs.open("a", paf::OpenMode::read_write);
    fresh.session.files.names = fresh.fs.open("b", paf::OpenMode::read_write);
    fresh.session.trap_armed = c.armed;
    fresh.state().last_key = c.last_key;
    fresh.fs.fail(paf::FileOp::close, 1);
    EXPECT_NO_THROW(fresh.run(Step::finish_run)) << c.armed;
    EXPECT_EQ(fresh.last_step(), c.terminated ? Step::terminated_screen : Step::finish_run);
    EXPECT_EQ(shows_terminated(fresh), c.terminated) << fresh.screen();
    if (!c.terminated) {
      EXPECT_EQ(fresh.row(8), at_col(20, "Would you like to add another file [Y/N] ?"));
    }
    EXPECT_EQ(fresh.tones(), 0);
    EXPECT_FALSE(fresh.session.files.indiv);
    EXPECT_FALSE(fresh.session.files.names);
    EXPECT_EQ(fresh.fs.count(paf::FileOp::close), 2);  // the second file is closed all the same
  }
}

TEST_F(RunEndTest, TheTerminatedScreenEndsTheProgramEvenWhenAFileFailsToClose) {
  s.write("a", "x");
  s.session.files.text = s.fs.open("a", paf::OpenMode::read_only);
  s.session.trap_armed = true;
  s.fs.fail(paf::FileOp::close, 1);
  EXPECT_EQ(s.run(Step::terminated_screen), testing::Stop::ended) << s.screen();
  EXPECT_EQ(s.last_step(), Step::terminated_screen);
  EXPECT_TRUE(shows_terminated(s)) << s.screen();
  EXPECT_FALSE(s.session.files.text);
}

TEST_F(RunEndTest, EveryQuitOnTheWayToARunEndsOnTheTerminatedScreen) {
  struct Case {
    const char* what;
    const char* keys;  // from the banner
  };
  const Case cases[] = {
      {"banner", "x"},
      {"data not found", "CEMPTY\rQ"},
      {"bad data path", "CNOPE\rq"},
      {"empty file name", "CPAF\rTXT\r\rQ"},
      {"text not found", "CPAF\rTXT\rMISSING.TXT\rq"},
      {"text not found after a bad text path", "CPAF\rNOPE\rX\rTXT\rMISSING\rQ"},
  };
  for (const Case& c : cases) {
    testing::ScreenSession fresh;
    fresh.write("PAF/INDIV2.DAT", std::string(184, '\0'));
    fresh.write("TXT/NOTES.TXT", "a line\r\n");
    std::filesystem::create_directory(fresh.file("EMPTY"));
    fresh.type(c.keys);
    EXPECT_EQ(fresh.run(Step::banner), Stop::ended) << c.what;
    EXPECT_TRUE(shows_terminated(fresh)) << c.what << "\n" << fresh.screen();
    EXPECT_EQ(fresh.term.keys_left(), 0u) << c.what;
  }
}

constexpr const char* kMenu[] = {
    "> Same Data Base, Same Text File ?",
    "> Same Data Base, New Text File ?",
    "> New Data Base, Same Text File ?",
    "> New Data Base, New Text File ?",
};

TEST_F(RunEndTest, TheRepeatMenuShowsFourBrightDigits) {
  ASSERT_EQ(s.run(Step::repeat_menu), Stop::waiting_for_key);
  EXPECT_EQ(s.row(1), "");
  for (int i = 0; i < 4; ++i) {
    const int row = 2 + i;
    EXPECT_EQ(s.row(row), at_col(15, std::to_string(i + 1) + kMenu[i])) << row;
    EXPECT_EQ(s.colour(row, 15), kBright) << row;
    EXPECT_TRUE(s.all_colour(row, 16, 35, kPlain)) << row;
  }
  EXPECT_EQ(s.text_at(2, 16, 35), "> Same Data Base, Same Text File ? ");
  EXPECT_EQ(s.row(6), "");
  EXPECT_EQ(s.text_at(7, 15, 24), "Select choice by number ");
  EXPECT_TRUE(s.all_colour(7, 15, 24, kPlain));
}

TEST_F(RunEndTest, EachRepeatChoiceKeepsItsLocationsForTheNextRun) {
  struct Case {
    char choice;
    bool data_kept;
    bool text_kept;
    Step next;
  };
  const Case cases[] = {
      {'1', true, true, Step::target_choice},
      {'2', true, false, Step::text_entry},
      {'3', false, true, Step::data_entry},
      {'4', false, false, Step::data_entry},
  };
  for (const Case& c : cases) {
    testing::ScreenSession fresh;
    fresh.session.trap_armed = true;
    ProgramState& st = fresh.state();
    set_locations(st);
    st.target = notes::Target::single;
    st.current_rin = 7;
    st.last_rin = 7;
    st.text_line_count = 12;
    st.repeat_choice = 3;
    fresh.type("50x");  // not choices
    fresh.type(std::string(1, c.choice));
    fresh.run(Step::repeat_menu);
    EXPECT_EQ(fresh.last_step(), c.next) << c.choice << "\n" << fresh.screen();

    EXPECT_EQ(st.repeat_choice, c.choice - '0');
    EXPECT_EQ(st.indiv_path, c.data_kept ? "PAF\\indiv2.dat" : "") << c.choice;
    EXPECT_EQ(st.text_path, c.text_kept ? "TXT\\NOTES.TXT" : "") << c.choice;
    EXPECT_EQ(st.data_dir, "PAF\\");
    EXPECT_EQ(st.notes_path, "PAF\\notes2.dat");
    EXPECT_EQ(st.target, notes::Target::none);
    EXPECT_EQ(st.text_name, "");
    EXPECT_EQ(st.text_dir, "");
    EXPECT_EQ(st.current_rin, 0);
    EXPECT_EQ(st.last_rin, 0);
    EXPECT_EQ(st.text_line_count, 0);
    EXPECT_TRUE(fresh.session.trap_armed);
    EXPECT_FALSE(std::filesystem::exists(fresh.file("REPEAT.$$$")));

    // The menu is gone; only what is asked again shows.
    EXPECT_EQ(fresh.row(2), "") << c.choice;
    EXPECT_EQ(fresh.row(3).empty(), c.data_kept) << c.choice;
    EXPECT_EQ(fresh.row(5).empty(), c.text_kept) << c.choice;
    if (c.choice == '1') {
      for (int r = 1; r <= 9; ++r) EXPECT_EQ(fresh.row(r), "") << r;
    }
  }
}

}  // namespace
}  // namespace quillet::flow

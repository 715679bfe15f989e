// The end of a run: the completion text and its question, the TERMINATED
// screen after every quit, and the repeat menu with what each choice keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/terminal.h"
#include "flow/flow_fixture.h"
#include "notes/write_guard.h"

namespace quillet::flow {
namespace {

using console::kBright;
using console::kPlain;
using testing::Stop;

using RunEndTest = FlowTest;

state::RunTally tally_of(std::uint64_t extended, std::vector<notes::Rin> unchanged = {},
                         std::optional<notes::Rin> last = std::nullopt) {
  state::RunTally t;
  t.attempted = true;
  t.extended = extended;
  t.unchanged = std::move(unchanged);
  t.last_extended = last;
  return t;
}

bool shows_terminated(const testing::ScreenSession& s) {
  return s.row(2) == FlowTest::at_col(34, "* TERMINATED *") && s.all_colour(2, 34, 14, kBright) &&
         s.row(5) ==
             FlowTest::at_col(11, "You have just used QUILLET.EXE but have not entered any text") &&
         s.row(6) == FlowTest::at_col(27, "files into your PAF notes.") &&
         s.all_colour(5, 11, 60, kPlain);
}

TEST_F(RunEndTest, ACompletedRunShowsTheCompletionTextAndAsks) {
  s.state().target = notes::Target::single;
  s.session.tally = tally_of(1, {}, 7);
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
      {"three extended", tally_of(3, {}, 9), kAdded,
       "Notes extended: 3 individuals received the text", ""},
      {"some left unchanged", tally_of(2, {4, 6}, 7), kAdded,
       "Notes extended: 2 individuals received the text",
       "Left unchanged: 2 individuals, RIN # 4, 6"},
      {"none received it", tally_of(0, {5}), kNone,
       "Notes extended: 0 individuals received the text", "Left unchanged: 1 individual, RIN # 5"},
      {"more left unchanged than the row holds", tally_of(1, many, 1), kAdded,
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

// Y opens the menu and N ends on a cleared screen. Any other key ends on
// the TERMINATED screen, which says that no text was entered, only while
// that is true: once this run or an earlier one added text, it ends as N
// does.
TEST_F(RunEndTest, TheAnswerToAnotherFileDecidesTheEnd) {
  enum class Added { never, this_run, earlier_run };
  struct Case {
    console::Key key;
    Added added;
    Stop stop;
    Step last;
    bool terminated;
  };
  const console::Key kF10 = console::scan_key(console::scan::kF10);
  const Case cases[] = {
      {"Y", Added::never, Stop::waiting_for_key, Step::repeat_menu, false},
      {"y", Added::this_run, Stop::waiting_for_key, Step::repeat_menu, false},
      {"N", Added::never, Stop::ended, Step::finish_run, false},
      {"n", Added::this_run, Stop::ended, Step::finish_run, false},
      {"x", Added::never, Stop::ended, Step::terminated_screen, true},
      {"\r", Added::never, Stop::ended, Step::terminated_screen, true},
      {kF10, Added::never, Stop::ended, Step::terminated_screen, true},
      {"x", Added::this_run, Stop::ended, Step::finish_run, false},
      {"Q", Added::this_run, Stop::ended, Step::finish_run, false},
      {"\r", Added::earlier_run, Stop::ended, Step::finish_run, false},
      {kF10, Added::earlier_run, Stop::ended, Step::finish_run, false},
  };
  for (const Case& c : cases) {
    testing::ScreenSession fresh;
    if (c.added == Added::this_run) fresh.session.tally = tally_of(2, {}, 2);
    if (c.added == Added::earlier_run) fresh.session.earlier_runs = {tally_of(1, {}, 1)};
    fresh.press(c.key);
    EXPECT_EQ(fresh.run(Step::finish_run), c.stop);
    EXPECT_EQ(fresh.last_step(), c.last);
    EXPECT_EQ(shows_terminated(fresh), c.terminated) << fresh.screen();
    if (c.last == Step::finish_run) {
      EXPECT_TRUE(screen_blank(fresh)) << fresh.screen();  // ends as N: cleared
    }
  }
}

// Text added by an earlier run is never denied: the completion text of a
// run that added none says "no more", and a quit's TERMINATED screen says
// that text was entered.
TEST_F(RunEndTest, TextAddedEarlierIsNeverDenied) {
  testing::ScreenSession completed;
  completed.session.earlier_runs = {tally_of(4, {}, 4)};
  completed.session.tally = tally_of(0, {5});
  ASSERT_EQ(completed.run(Step::finish_run), Stop::waiting_for_key);
  EXPECT_EQ(completed.row(5), at_col(11, "You have added no more text to your PAF notes"));

  for (const bool earlier : {false, true}) {
    testing::ScreenSession quit;
    if (earlier) {
      quit.session.earlier_runs = {tally_of(4, {}, 4)};
    } else {
      quit.session.tally = tally_of(1, {}, 1);  // a run that added text, then quit
    }
    quit.state().last_key = "Q";
    ASSERT_EQ(quit.run(Step::finish_run_closing), Stop::ended);
    EXPECT_EQ(quit.row(2), at_col(34, "* TERMINATED *"));
    EXPECT_EQ(quit.row(5), at_col(11, "You have just used QUILLET.EXE and have entered text"));
    EXPECT_EQ(quit.row(6), at_col(27, "files into your PAF notes."));
  }
}

// Whichever way the program ends, the terminal keeps below the last
// screen what each run that reached the engine did and where its backup
// is, each row marked with its run when there were several, and the
// resume lines of the current run; paths with their controls escaped.
TEST_F(RunEndTest, WhatEachRunDidStaysInTheTerminal) {
  state::RunTally first = tally_of(3, {2}, 4);
  first.backup_folder = "PAF/quillet-backups/1/";
  state::RunTally second = tally_of(1, {}, 9);
  second.backup_folder = "evil\x1b[2J/quillet-backups/2/";
  state::RunTally stopped = tally_of(1, {}, 1);
  stopped.resume = "quillet: resume line\n";
  struct Case {
    const char* what;
    std::vector<state::RunTally> earlier;
    state::RunTally now;
    const char* key;
    const char* lines;
  };
  const Case cases[] = {
      {"nothing reached the engine", {}, {}, "N", ""},
      {"one run",
       {},
       first,
       "N",
       "Notes extended: 3 individuals received the text\n"
       "Left unchanged: 1 individual, RIN # 2\n"
       "Backup of the files before the run: PAF/quillet-backups/1/\n"},
      {"two runs, the second quit",
       {first},
       second,
       "Q",
       "Run 1: Notes extended: 3 individuals received the text\n"
       "Run 1: Left unchanged: 1 individual, RIN # 2\n"
       "Run 1: Backup of the files before the run: PAF/quillet-backups/1/\n"
       "Run 2: Notes extended: 1 individual received the text\n"
       "Run 2: Backup of the files before the run: evil\\e[2J/quillet-backups/2/\n"},
      {"a run after one that never reached the engine",
       {state::RunTally{}},
       stopped,
       "x",
       "Notes extended: 1 individual received the text\nquillet: resume line\n"},
  };
  for (const Case& c : cases) {
    testing::ScreenSession fresh;
    fresh.session.earlier_runs = c.earlier;
    fresh.session.tally = c.now;
    fresh.type(c.key);
    ASSERT_EQ(fresh.run(Step::finish_run), Stop::ended) << c.what;
    EXPECT_EQ(fresh.term.exit_note(), c.lines) << c.what;
  }
}

// However many runs there were, the terminal's note keeps the resume
// lines whole and the latest runs that fit, and says which it left out.
TEST_F(RunEndTest, ManyRunsLeaveOutTheEarliestAndKeepTheResumeLines) {
  state::RunTally run = tally_of(1, {}, 1);
  run.backup_folder = std::string(500, 'b') + "/";
  s.session.earlier_runs.assign(100, run);
  s.session.tally = tally_of(2, {}, 2);
  s.session.tally.resume = "quillet: resume line\n";
  s.type("x");
  ASSERT_EQ(s.run(Step::finish_run), Stop::ended);
  const std::string& note = s.term.exit_note();
  EXPECT_LE(note.size(), console::kExitNoteMax);
  EXPECT_EQ(note.rfind("Runs 1 to ", 0), 0u) << note.substr(0, 80);
  const std::string last = "Run 101: Notes extended: 2 individuals received the text\n";
  EXPECT_TRUE(note.ends_with(last + "quillet: resume line\n")) << note.substr(note.size() - 200);
  const std::size_t first_kept = std::stoul(note.substr(10)) + 1;
  EXPECT_NE(note.find("\nRun " + std::to_string(first_kept) + ": Notes"), std::string::npos);
  EXPECT_EQ(note.find("\nRun " + std::to_string(first_kept - 1) + ": "), std::string::npos);
}

// A new run starts its tally afresh: the run before it is kept for the
// terminal, without its resume lines, since the new run may give the text
// to the individuals they name.
TEST_F(RunEndTest, ANewRunKeepsTheRunBeforeItWithoutItsResumeLines) {
  s.session.trap_armed = true;
  set_locations(s.state());
  s.state().repeat_choice = state::RepeatChoice::same_database_same_text;
  state::RunTally stopped = tally_of(2, {}, 2);
  stopped.resume = "quillet: resume line\n";
  s.session.tally = stopped;
  ASSERT_EQ(s.run(Step::target_choice), Stop::waiting_for_key);
  ASSERT_EQ(s.session.earlier_runs.size(), 1u);
  EXPECT_EQ(s.session.earlier_runs[0].extended, 2u);
  EXPECT_FALSE(s.session.tally.attempted);
  EXPECT_EQ(s.term.exit_note(), "Notes extended: 2 individuals received the text\n");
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

// A guard whose run's end could not be recorded, as a full disk leaves it.
class EndNotRecorded : public notes::WriteGuard {
 public:
  void before_write(const std::string&) override {}
  void run_ended() override { ended_ = true; }
  std::string resume_command(const std::string&) override { return {}; }
  notes::CommitLog* commit_log() override { return nullptr; }
  void run_complete() override {}
  std::string run_end_failure() const override {
    return ended_ ? "could not record how the run left the files in PAF/quillet-backups/000001/: "
                    "write manifest.txt.new: No space left on device; the text was added to the "
                    "notes all the same"
                  : "";
  }

 private:
  bool ended_ = false;
};

// What could not be recorded at the run's end is said below the summary of
// the completion text, or below the TERMINATED screen's text after a quit,
// broken between words in bright white, and stays in the terminal.
TEST_F(RunEndTest, AFailureRecordingTheRunsEndIsSaidOnEitherEndingScreen) {
  struct Case {
    const char* last_key;
    int first_row;
  } cases[] = {{"", 12}, {"Q", 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_key);
    testing::ScreenSession fresh;
    EndNotRecorded guard;
    fresh.session.guard = &guard;
    fresh.session.tally = tally_of(2, {}, 2);
    fresh.state().last_key = c.last_key;
    fresh.run(Step::finish_run);
    EXPECT_EQ(fresh.row(c.first_row), at_col(11, "could not record how the run left the files in"));
    EXPECT_EQ(fresh.row(c.first_row + 1),
              at_col(11, "PAF/quillet-backups/000001/: write manifest.txt.new: No space left on"));
    EXPECT_EQ(fresh.row(c.first_row + 2),
              at_col(11, "device; the text was added to the notes all the same"));
    EXPECT_TRUE(fresh.all_colour(c.first_row + 2, 11, 52, kBright)) << fresh.screen();
    EXPECT_NE(fresh.term.exit_note().find(guard.run_end_failure() + "\n"), std::string::npos)
        << fresh.term.exit_note();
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
    fresh.session.files.indiv = fresh.fs.open("a", os::OpenMode::read_write);
    fresh.session.files.names = fresh.fs.open("b", os::OpenMode::read_write);
    fresh.session.trap_armed = c.armed;
    fresh.state().last_key = c.last_key;
    fresh.fs.fail(os::FileOp::close, 1);
    EXPECT_NO_THROW(fresh.run(Step::finish_run)) << c.armed;
    EXPECT_EQ(fresh.last_step(), c.terminated ? Step::terminated_screen : Step::finish_run);
    EXPECT_EQ(shows_terminated(fresh), c.terminated) << fresh.screen();
    if (!c.terminated) {
      EXPECT_EQ(fresh.row(8), at_col(20, "Would you like to add another file [Y/N] ?"));
    }
    EXPECT_EQ(fresh.tones(), 0);
    EXPECT_FALSE(fresh.session.files.indiv);
    EXPECT_FALSE(fresh.session.files.names);
    EXPECT_EQ(fresh.fs.count(os::FileOp::close), 2);  // the second file is closed all the same
  }
}

TEST_F(RunEndTest, TheTerminatedScreenEndsTheProgramEvenWhenAFileFailsToClose) {
  s.write("a", "x");
  s.session.files.text = s.fs.open("a", os::OpenMode::read_only);
  s.session.trap_armed = true;
  s.fs.fail(os::FileOp::close, 1);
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
    st.repeat_choice = state::RepeatChoice::new_database_same_text;
    fresh.type("50x");  // not choices
    fresh.type(std::string(1, c.choice));
    fresh.run(Step::repeat_menu);
    EXPECT_EQ(fresh.last_step(), c.next) << c.choice << "\n" << fresh.screen();

    EXPECT_EQ(static_cast<int>(st.repeat_choice), c.choice - '0');
    EXPECT_EQ(st.db.indiv, c.data_kept ? "PAF\\indiv2.dat" : "") << c.choice;
    EXPECT_EQ(st.text_path, c.text_kept ? "TXT\\NOTES.TXT" : "") << c.choice;
    EXPECT_EQ(st.db.data_dir, "PAF\\");
    EXPECT_EQ(st.db.notes, "PAF\\notes2.dat");
    EXPECT_EQ(st.target, notes::Target::none);
    EXPECT_EQ(st.text_name, c.text_kept ? "NOTES.TXT" : "") << c.choice;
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

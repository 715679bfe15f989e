// The target choice: its prompt, the key that decides the target, the date
// tables of the specific path, and the notes check that runs only when a
// database has just been chosen.
#include <gtest/gtest.h>

#include <string>

#include "console/key.h"
#include "flow/flow_steps.h"
#include "os/file_error.h"
#include "support/screen_session.h"

namespace quillet::flow {
namespace {

using console::kBright;
using console::kPlain;
using testing::ScreenSession;

// Tests that loop over cases build a ScreenSession of their own per case and leave `t` alone, so
// that queued keys, state and file counts do not pass from one case to the next.
struct TargetChoiceTest : ::testing::Test {
  ScreenSession t;

  // Queues the key first, because the step takes its key from the session while it runs. It calls
  // the one step and returns the step that would follow without running it, whereas `t.run` goes
  // on from step to step until it has to stop.
  Step choose(const console::Key& key) {
    t.press(key);
    return target_choice(t.session);
  }
};

TEST_F(TargetChoiceTest, AsksForTheTargetAtRowsTenAndEleven) {
  t.state().repeat_choice = state::RepeatChoice::same_database_same_text;
  EXPECT_EQ(t.run(Step::target_choice), testing::Stop::waiting_for_key);
  EXPECT_EQ(t.row(10), std::string(13, ' ') + "Import text to a :");
  EXPECT_EQ(t.row(11),
            std::string(13, ' ') + "<S>pecific rin, a <G>roup of rins or to <A>ll rins ?");
  // Columns count from 1: thirteen blanks fill 1 to 13, so "<" stands at 14 and "S" at 15. The
  // plain stretches below are given as start and length and cover all the rest of the text,
  // brackets included: 16 to 32 is 17 columns, 34 to 54 is 21, 56 to 65 is 10.
  for (int col : {15, 33, 55}) EXPECT_EQ(t.colour(11, col), kBright) << col;
  EXPECT_TRUE(t.all_colour(11, 14, 1, kPlain));
  EXPECT_TRUE(t.all_colour(11, 16, 17, kPlain));
  EXPECT_TRUE(t.all_colour(11, 34, 21, kPlain));
  EXPECT_TRUE(t.all_colour(11, 56, 10, kPlain));
  EXPECT_TRUE(t.all_colour(10, 14, 18, kPlain));
  // The cursor waits at the end of the prompt.
  EXPECT_EQ(t.con.row(), 11);
  EXPECT_EQ(t.con.col(), 66);
}

// The location screen's question still stands on row 10 after a repeat
// that kept the database: the choice is drawn over clean rows.
TEST_F(TargetChoiceTest, NothingOfTheRowsBeforeStaysBesideThePrompt) {
  t.state().repeat_choice = state::RepeatChoice::same_database_new_text;
  // The old question runs from column 17 to 50 and the new prompt ends at 31, so drawing over it
  // without erasing would leave its tail on the row.
  t.con.place_cursor(10, 17);
  t.con.put_text("Is the above data correct ? [Y/N] ");
  t.con.place_cursor(11, 1);
  // The prompt covers columns 14 to 65 only, so an x left on either side of it would show in the
  // comparison.
  t.con.put_text(std::string(80, 'x'));
  EXPECT_EQ(t.run(Step::target_choice), testing::Stop::waiting_for_key);
  EXPECT_EQ(t.row(10), std::string(13, ' ') + "Import text to a :");
  EXPECT_EQ(t.row(11),
            std::string(13, ' ') + "<S>pecific rin, a <G>roup of rins or to <A>ll rins ?");
}

struct KeyCase {
  const char* what;
  console::Key key;
  notes::Target target;
  Step next;
};

TEST_F(TargetChoiceTest, TheKeyDecidesTheTarget) {
  using notes::Target;
  // Only A and G, in either case, lead elsewhere. Each other key tried here, Enter and the arrows
  // included, means a single target, so no key is refused and the prompt is not repeated.
  const KeyCase cases[] = {
      {"a", "a", Target::all, Step::confirm_all},
      {"A", "A", Target::all, Step::confirm_all},
      {"g", "g", Target::group, Step::enter_rin_list},
      {"G", "G", Target::group, Step::enter_rin_list},
      {"S", "S", Target::single, Step::lookup_individual},
      {"s", "s", Target::single, Step::lookup_individual},
      {"digit", "7", Target::single, Step::lookup_individual},
      {"Enter", "\r", Target::single, Step::lookup_individual},
      {"other letter", "x", Target::single, Step::lookup_individual},
      {"arrow up", console::scan_key(console::scan::kUp), Target::single, Step::lookup_individual},
      {"arrow left", console::scan_key(console::scan::kLeft), Target::single,
       Step::lookup_individual},
  };
  for (const auto& c : cases) {
    ScreenSession s;
    s.state().repeat_choice = state::RepeatChoice::same_database_same_text;
    s.press(c.key);
    EXPECT_EQ(target_choice(s.session), c.next) << c.what;
    EXPECT_EQ(s.state().target, c.target) << c.what;
    // The key is kept as it was pressed: "a" stays "a" although it acts like "A".
    EXPECT_EQ(s.state().last_key, c.key) << c.what;
  }
}

TEST_F(TargetChoiceTest, TheSpecificPathFillsTheDateTablesAndClearsTheScreen) {
  t.state().repeat_choice = state::RepeatChoice::same_database_new_text;
  ASSERT_EQ(choose("S"), Step::lookup_individual);
  // Slot 0 is blank so that a month's number is its index: 1 gives "Jan" and 12 gives "Dec".
  const std::array<std::string, 13> months = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The blank in slot 2 belongs to the table: without it "Aft" would move from index 3 to 2.
  const std::array<std::string, 4> qualifiers = {"Bef", "Abt", "", "Aft"};
  EXPECT_EQ(t.state().month_names, months);
  EXPECT_EQ(t.state().date_qualifiers, qualifiers);
  // The two views of the screen differ at this point: the rows read through `t` are blank already,
  // while `t.term.shown()` still holds the standby line.
  for (int r = 1; r <= console::kRows; ++r) EXPECT_EQ(t.row(r), "") << r;
  // The standby line was shown before the screen was cleared.
  EXPECT_EQ(t.term.shown().row_trimmed(12), std::string(26, ' ') + "**  STANDBY  **");
}

TEST_F(TargetChoiceTest, TheOtherPathsLeaveTheDateTablesEmpty) {
  for (const char* key : {"A", "G"}) {
    ScreenSession s;
    s.state().repeat_choice = state::RepeatChoice::same_database_same_text;
    s.press(key);
    target_choice(s.session);
    // Slot 1 is tested because slot 0 is blank in a filled table too and would prove nothing. For
    // the qualifiers slot 0 will do, since it holds "Bef" once filled.
    EXPECT_EQ(s.state().month_names[1], "") << key;
    EXPECT_EQ(s.state().date_qualifiers[0], "") << key;
    EXPECT_EQ(s.row(10), std::string(13, ' ') + "Import text to a :") << key;
  }
}

// A NOTES2.DAT whose record 5 holds text behind its end marker: the check
// clears it, so the file tells whether the check ran.
std::string dirty_notes() {
  std::string f(5 * 128, '\0');
  // Record 5 starts at byte 4 * 128 = 512. The length 7 has to be given, since the text begins
  // with a zero byte and would otherwise be taken as empty. "AB" lands on 514 and 515, zeros on
  // 516 to 518, and the stray x on 519.
  f.replace(4 * 128, 7, std::string("\0\0AB\0\0\0", 7));
  f[4 * 128 + 7] = 'x';
  return f;
}

TEST_F(TargetChoiceTest, ChecksTheNotesFileOnlyWhenTheDatabaseIsNew) {
  struct Case {
    int repeat_choice;
    bool checks;
  };
  const Case cases[] = {{3, true}, {4, true}, {1, false}, {2, false}};
  for (const auto& c : cases) {
    ScreenSession s;
    s.write("PAF/INDIV2.DAT", std::string(2 * 92, '\0'));
    s.write("PAF/NOTES2.DAT", dirty_notes());
    // The state names the folder with a backslash, while the files were written with a slash. The
    // cases that expect a check pass only if both lead to the same file.
    s.state().db.data_dir = "PAF\\";
    s.state().db.indiv = "PAF\\indiv2.dat";
    s.state().repeat_choice = static_cast<state::RepeatChoice>(c.repeat_choice);
    s.type("A");
    EXPECT_EQ(target_choice(s.session), Step::confirm_all) << c.repeat_choice;
    const bool cleared = testing::read_file(s.file("PAF/NOTES2.DAT"))[4 * 128 + 7] == '\0';
    EXPECT_EQ(cleared, c.checks) << c.repeat_choice;
    if (!c.checks) {
      // Zero means that no file was touched at all, not merely that nothing was changed. The
      // helpers that prepare and read back the files are not counted.
      EXPECT_EQ(s.fs.total(), 0) << c.repeat_choice;
    }
    // The prompt is drawn over the check's erased line either way.
    EXPECT_EQ(s.row(10), std::string(13, ' ') + "Import text to a :") << c.repeat_choice;
  }
}

TEST_F(TargetChoiceTest, ANotesFileTheSurveyFoundCleanIsNotReadAgain) {
  // Record 5 starts with its end marker and is zero behind it: clean.
  const std::string clean(5 * 128, '\0');
  // Differs from the dirty file in byte 519 alone, so the check must keep the "AB" before the end
  // marker.
  std::string cleaned = dirty_notes();
  cleaned[4 * 128 + 7] = '\0';
  struct Case {
    std::string notes, after;
    int opens;  // INDIV2.DAT and NOTES2.DAT for the lock and survey, then the check's
    int writes;
  };
  // A clean file has the same bytes whether or not it is read again, so only the number of opens
  // can show that the check was skipped: 2 without it, 3 with it.
  const Case cases[] = {{clean, clean, 2, 0}, {dirty_notes(), cleaned, 3, 1}};
  for (const auto& c : cases) {
    ScreenSession s;
    s.write("PAF/INDIV2.DAT", std::string(2 * 92, '\0'));
    s.write("PAF/NOTES2.DAT", c.notes);
    s.state().db.data_dir = "PAF\\";
    s.state().db.indiv = "PAF\\indiv2.dat";
    s.state().repeat_choice = state::RepeatChoice::new_database_same_text;
    s.type("A");
    EXPECT_EQ(target_choice(s.session), Step::confirm_all) << c.opens;
    EXPECT_EQ(s.fs.count(os::FileOp::open), c.opens);
    EXPECT_EQ(s.fs.count(os::FileOp::write), c.writes);
    EXPECT_EQ(testing::read_file(s.file("PAF/NOTES2.DAT")), c.after) << c.opens;
  }
}

TEST_F(TargetChoiceTest, AFailingCheckIsChargedToTheCheck) {
  t.write("PAF/INDIV2.DAT", std::string(2 * 92, '\0'));
  t.write("PAF/NOTES2.DAT", dirty_notes());
  t.state().db.data_dir = "PAF\\";
  t.state().db.indiv = "PAF\\indiv2.dat";
  t.state().repeat_choice = state::RepeatChoice::new_database_same_text;
  // The notes must be dirty here: a clean file causes no write, and the fault would never strike.
  // No key is queued either, as the failure comes before the prompt asks for one.
  t.fs.fail(os::FileOp::write, 1);
  EXPECT_THROW(target_choice(t.session), os::FileError);
  // The charge has to outlast the exception, because it tells afterwards which part of the step
  // failed.
  EXPECT_EQ(t.session.charge, state::Charge::check_notes_file);
}

TEST_F(TargetChoiceTest, AMissingNotesFileWaitsForRestartOrQuit) {
  // Only INDIV2.DAT is written, so the failure is about NOTES2.DAT and nothing else.
  t.write("PAF/INDIV2.DAT", std::string(2 * 92, '\0'));
  t.state().db.data_dir = "PAF\\";
  t.state().db.indiv = "PAF\\indiv2.dat";
  t.state().repeat_choice = state::RepeatChoice::new_database_same_text;
  t.session.trap_armed = true;
  EXPECT_EQ(t.run(Step::target_choice), testing::Stop::waiting_for_key);
  EXPECT_EQ(t.last_step(), Step::restart_or_quit);
  EXPECT_EQ(t.row(10), std::string(13, ' ') + "NOTES2.DAT not found at PAF\\");
  EXPECT_EQ(t.row(11), "");  // the target prompt is not drawn
  EXPECT_EQ(t.row(12), std::string(24, ' ') + "<R>estart or <Q>uit ?");
  EXPECT_EQ(t.tones(), 1);
  // The x is neither answer and is passed over; the q then quits, though it is lower case.
  t.type("xq");
  EXPECT_EQ(t.run(Step::restart_or_quit), testing::Stop::ended);
  EXPECT_EQ(t.row(2), std::string(33, ' ') + "* TERMINATED *");
}

}  // namespace
}  // namespace quillet::flow

// The trap: what each charge shows and where the program goes on, and the
// restart-or-quit wait.
#include <gtest/gtest.h>

#include <cerrno>

#include "flow/flow_fixture.h"
#include "flow/step_loop.h"
#include "notes/note_commit.h"

namespace quillet::flow {
namespace {

using console::kBright;
using console::kPlain;
using testing::Stop;

// Shared by the tests that expect fixed wording: their messages show neither the name X nor the
// error text.
const os::FileError kFailure(os::FileOp::read, "X", EIO);

// Stands in for the location screen: error_recovery is called directly, so the data directory and
// the positions of the three entry fields have to be in the state beforehand.
struct RecoveryTest : FlowTest {
  RecoveryTest() {
    s.session.trap_armed = true;
    s.state().db.data_dir = "A:\\PAF\\";
    s.state().data_dir_field = {3, 47};
    s.state().text_dir_field = {5, 47};
    s.state().text_name_field = {7, 47};
  }
};

TEST_F(RecoveryTest, TheChargeDecidesWhatIsShownAndWhereItGoesOn) {
  const os::FileError failed_read(os::FileOp::read, "X", EIO);
  const os::FileError not_there(os::FileOp::open, "A:\\PAF\\NOTES2.DAT", ENOENT);
  const os::FileError no_directory(os::FileOp::find, "A:\\PAF\\INDIV2.DAT", ENOENT);
  // Its directory is PAF/, yet the table expects "INDIV2.DAT in A:\PAF\": the file name comes from
  // the error and the directory shown comes from db.data_dir.
  const os::FileError read_only(os::FileOp::open, "PAF/INDIV2.DAT", EROFS);
  struct Case {
    Step failed;
    Charge charge;
    const os::FileError& error;
    Step next;
    int tones;
    int row;  // the message row, 0 for none
    const char* message;
  };
  const char* const kSays = "Could not read X: Input/output error";
  // The same error at the same step can end differently: not_there at target_choice gives the row
  // 10 message when charged to check_notes_file, but the general "Could not open" text on row 23
  // when charged to running_step.
  const Case cases[] = {
      {Step::data_check, Charge::running_step, no_directory, Step::data_reenter, 1, 10,
       "Path A:\\PAF\\ not found"},
      {Step::data_check, Charge::running_step, read_only, Step::data_reenter, 1, 10,
       "INDIV2.DAT in A:\\PAF\\ cannot be written: Read-only file system"},
      {Step::text_check, Charge::running_step, failed_read, Step::text_entry, 1, 10,
       "Bad Text Filename please re-enter"},
      {Step::append_notes, Charge::filter_line, failed_read, Step::restart_or_quit, 1, 10,
       "Your file seems to not be an ASCII text file."},
      {Step::target_choice, Charge::check_notes_file, not_there, Step::restart_or_quit, 1, 10,
       "NOTES2.DAT not found at A:\\PAF\\"},
      // Only a notes file that is not there has a message of its own.
      {Step::target_choice, Charge::check_notes_file, failed_read, Step::restart_or_quit, 1, 23,
       kSays},
      {Step::target_choice, Charge::running_step, not_there, Step::restart_or_quit, 1, 23,
       "Could not open NOTES2.DAT: No such file or directory"},
      // A charge outranks the running step's own recovery.
      {Step::text_check, Charge::prescan_text_file, failed_read, Step::restart_or_quit, 1, 23,
       kSays},
      {Step::confirm_locations, Charge::prescan_text_file, failed_read, Step::restart_or_quit, 1,
       23, kSays},
      {Step::append_notes, Charge::running_step, failed_read, Step::restart_or_quit, 1, 23, kSays},
      {Step::finish_run, Charge::running_step, failed_read, Step::restart_or_quit, 1, 23, kSays},
      {Step::carry_over, Charge::running_step, failed_read, Step::restart_or_quit, 1, 23, kSays},
      {Step::reset_all, Charge::running_step, failed_read, Step::restart_or_quit, 1, 23, kSays},
  };
  for (const Case& c : cases) {
    // A new session for each case, so tones and rows left by an earlier case cannot satisfy this
    // one.
    testing::ScreenSession fresh;
    fresh.state() = s.state();
    fresh.con.place_cursor(5, 47);
    // Stands for what the user typed in the two text fields, so that the row 23 cases can show the
    // file name is left alone.
    fresh.con.put_text("TXT\\");
    fresh.con.place_cursor(7, 47);
    fresh.con.put_text("NAME.TXT");
    const std::string screen = fresh.screen();

    EXPECT_EQ(error_recovery(fresh.session, c.error, c.failed, c.charge), c.next);
    EXPECT_EQ(fresh.tones(), c.tones);
    const std::string row = fresh.row(c.row);
    // Strips the indent, since the table holds no columns. On a blank row find_first_not_of gives
    // npos and substr throws, so a missing message shows up as an exception and not as a mismatch.
    EXPECT_EQ(row.substr(row.find_first_not_of(' ')), c.message) << fresh.screen();
    if (c.row == 23) {
      // Without a recovery of its own: what stood there stays, the
      // prompt is on the bottom row.
      EXPECT_EQ(fresh.row(7), std::string(46, ' ') + "NAME.TXT");
      EXPECT_EQ(fresh.row(25), std::string(24, ' ') + "<R>estart or <Q>uit ?");
    }
  }
}

TEST_F(RecoveryTest, AFailedUndoSaysWhoseNotesMayBeDamaged) {
  const os::FileError full(os::FileOp::write, "PAF/NOTES2.DAT", ENOSPC);
  // The error's own type carries RIN 4 alongside the write failure, which adds the row 24 warning
  // between the usual message and the prompt.
  EXPECT_EQ(error_recovery(s.session, notes::CommitUndoFailed(full, 4), Step::append_notes),
            Step::restart_or_quit);
  EXPECT_EQ(s.row(23), "Could not write NOTES2.DAT: No space left on device");
  EXPECT_EQ(s.row(24), "The notes of RIN # 4 may be damaged.");
  EXPECT_EQ(s.row(25), std::string(24, ' ') + "<R>estart or <Q>uit ?");
}

TEST_F(RecoveryTest, ThePathMessageIsBrightButItsEnd) {
  const os::FileError no_directory(os::FileOp::find, "A:\\PAF\\INDIV2.DAT", ENOENT);
  EXPECT_EQ(error_recovery(s.session, no_directory, Step::data_check), Step::data_reenter);
  EXPECT_EQ(s.row(10), at_col(25, "Path A:\\PAF\\ not found"));
  // The message starts at column 25. "Path A:\PAF\" is 12 characters, columns 25 to 36, so the
  // plain " not found" takes the 10 columns from 37. Another data_dir would shift this split.
  EXPECT_TRUE(s.all_colour(10, 25, 12, kBright));
  EXPECT_TRUE(s.all_colour(10, 37, 10, kPlain));
}

TEST_F(RecoveryTest, TheBadTextMessageErasesBothTextFields) {
  s.con.place_cursor(5, 47);
  s.con.put_text("TXT\\SUB\\");
  s.con.place_cursor(7, 47);
  s.con.put_text("NAME.TXT");
  error_recovery(s.session, kFailure, Step::text_check);
  EXPECT_EQ(s.row(10), at_col(18, "Bad Text Filename please re-enter"));
  EXPECT_TRUE(s.all_colour(10, 18, 33, kBright));
  // No prompts were drawn in this test, so once the typed text is erased the whole row is blank.
  EXPECT_EQ(s.row(5), "");
  EXPECT_EQ(s.row(7), "");
}

TEST_F(RecoveryTest, ATextFileThatIsNotTextOffersRestartOrQuit) {
  // The charge matters here: append_notes failing under running_step would put its message on row
  // 23 and the prompt on row 25.
  error_recovery(s.session, kFailure, Step::append_notes, Charge::filter_line);
  EXPECT_EQ(s.row(10), at_col(15, "Your file seems to not be an ASCII text file."));
  EXPECT_TRUE(s.all_colour(10, 15, 45, kPlain));
  EXPECT_EQ(s.row(12), at_col(25, "<R>estart or <Q>uit ?"));
  // With the prompt at column 25, R falls on column 26 and Q on 39; the six plain cells from 40
  // are ">uit ?".
  EXPECT_EQ(s.colour(12, 26), kBright);
  EXPECT_EQ(s.colour(12, 39), kBright);
  EXPECT_TRUE(s.all_colour(12, 40, 6, kPlain));
  EXPECT_EQ(s.con.row(), 13);
}

TEST_F(RecoveryTest, RestartOrQuitReactsOnlyToRAndQ) {
  struct Case {
    char key;
    bool restarts;
  };
  for (const Case c : {Case{'R', true}, Case{'r', true}, Case{'Q', false}, Case{'q', false}}) {
    testing::ScreenSession fresh;
    fresh.session.trap_armed = true;
    // A reference into the session, so the checks after the run see what the restart did to this
    // same state. The values set below are all non-empty, so that clearing them is visible.
    ProgramState& st = fresh.state();
    st.db.data_dir = "PAF\\";
    st.db.indiv = "PAF\\indiv2.dat";
    st.text_path = "T.TXT";
    st.target = notes::Target::group;
    st.rin_list[0] = 5;
    st.group_stop_rin = 5;
    st.month_names[1] = "Jan";
    fresh.write("T.TXT", "x");
    // Leaves the text file open, as a failure in mid-run could; both answers must close it.
    fresh.session.files.text = fresh.fs.open("T.TXT", os::OpenMode::read_only);

    // Keys that must be ignored, Enter, space and F1 among them. They are queued ahead of the real
    // answer, so the wait has to pass over each one to reach it.
    fresh.type("yn1\r ");
    fresh.press(console::scan_key(console::scan::kF1));
    fresh.type(std::string(1, c.key));
    const Stop stop = fresh.run(Step::restart_or_quit);
    EXPECT_FALSE(fresh.session.files.text) << c.key;
    if (c.restarts) {
      // After R the keys are used up, so the run halts at the first entry of the redrawn location
      // screen.
      EXPECT_EQ(stop, Stop::waiting_for_key) << c.key;
      EXPECT_EQ(fresh.last_step(), Step::data_entry) << c.key;
      EXPECT_EQ(fresh.row(3), at_col(14, "Drive:\\path\\ of PAF Data Files :"));
      EXPECT_EQ(fresh.row(5), at_col(14, "Drive\\Path\\ of input Text File :"));
      EXPECT_EQ(st.db.indiv, "");
      EXPECT_EQ(st.text_path, "");
      EXPECT_EQ(st.db.data_dir, "");
      EXPECT_EQ(st.target, notes::Target::none);
      EXPECT_EQ(st.rin_list[0], 0);
      EXPECT_EQ(st.group_stop_rin, 0);
      EXPECT_EQ(st.month_names[1], "");
      // Even the R that was just pressed does not survive the reset.
      EXPECT_EQ(st.last_key, "");
      EXPECT_EQ(st.repeat_choice, state::RepeatChoice::new_database_same_text);
      // The flag is in the session, outside the cleared state. Were it dropped, a file error after
      // a restart would leave the loop uncaught, as the last test shows.
      EXPECT_TRUE(fresh.session.trap_armed);
    } else {
      EXPECT_EQ(stop, Stop::ended) << c.key;
      EXPECT_EQ(fresh.last_step(), Step::terminated_screen) << c.key;
      EXPECT_EQ(fresh.row(2), at_col(34, "* TERMINATED *"));
      EXPECT_EQ(fresh.row(1), "");  // from the closing step: no FINISHED title
    }
  }
}

TEST_F(RecoveryTest, AFailureBeforeTheTrapIsArmedIsNotCaught) {
  s.session.trap_armed = false;
  // Makes the first find fail; the empty entry below leads the run to it, and with the trap off
  // the error passes out of run to the caller.
  s.fs.fail(os::FileOp::find, 1);
  s.enter("");
  EXPECT_THROW(s.run(Step::data_entry), os::FileError);
}

}  // namespace
}  // namespace quillet::flow

// The end of every run: the completion text with the question whether to
// add another file and, below it, what the run did; or, when the user
// quit, the TERMINATED screen. A quit is told from a completed run only by
// last_key. Once text has been added to anyone since the program started,
// no screen says that none was: the question ends as N does on any key
// but Y, and the TERMINATED screen says that text was entered. Whichever
// way the program ends, what each run did stays in the terminal below the
// last screen (exit_lines.h).
#include "console/grid.h"
#include "flow/flow_steps.h"
#include "flow/internal/exit_lines.h"
#include "flow/internal/run_summary.h"
#include "os/file_error.h"

namespace quillet::flow {
namespace {

using console::kBlack;
using console::kBrightWhite;
using console::kWhite;

bool is_quit(const console::Key& key) { return key == "Q" || key == "q"; }

}  // namespace

Step finish_run(Session& s) {
  auto& con = s.con;
  con.clear_screen();
  con.place_cursor(2, 32);
  con.set_colours(kBrightWhite, kBlack);
  con.put_line("** FINISHED **");
  con.set_colours(kWhite, kBlack);
  return finish_run_closing(s);
}

Step finish_run_closing(Session& s) {
  end_note_run(s);
  s.database.names().forget();
  try {
    s.files.close_all();
  } catch (const os::FileError&) {
    // A run's end must not be held up by a file that fails to close: every
    // file is let go of all the same, and nothing would be gained by
    // stopping here. This is the only route of that failure; the trap
    // never sees it.
  }
  state::run_ended(s);
  if (is_quit(s.st.last_key)) return Step::terminated_screen;
  s.st.target = notes::Target::none;

  auto& con = s.con;
  con.put_line();
  con.put_line();
  con.tab_to(11);
  // A run in which nobody received the text must not claim it was added,
  // nor deny the text that earlier runs added.
  const bool added_before = extended_since_start(s) > s.tally.extended;
  con.put_line(s.tally.extended > 0 ? "You have just added an ASCII Text file to your PAF notes"
               : added_before       ? "You have added no more text to your PAF notes"
                                    : "You have added no text to your PAF notes");
  con.tab_to(30);
  con.put_line("using QUILLET.EXE");
  con.put_line();
  con.tab_to(20);
  con.show_key_prompt({"Would you like to add another file [", "Y", "/N] ? "}, false);
  // What the run did, two rows below the question; the cursor goes back
  // to the question.
  const int row = con.row();
  const int col = con.col();
  show_run_summary(con, s.tally, row + 2);
  con.place_cursor(row, col);

  keep_exit_lines(s);
  const console::Key key = con.wait_any_key(s.st.last_key);
  if (key == "Y" || key == "y") return Step::repeat_menu;
  // The TERMINATED screen would say that no text was entered.
  if (key == "N" || key == "n" || extended_since_start(s) > 0) {
    con.clear_screen();
    con.refresh();
    return Step::end;
  }
  return Step::terminated_screen;
}

Step terminated_screen(Session& s) {
  // The run ends before the screen is drawn, so that what could not be
  // recorded at its end is on it and in the lines left in the terminal.
  end_note_run(s);
  try {
    s.files.close_all();
  } catch (const os::FileError&) {
    // The program ends here either way; a file that fails to close has
    // nothing left to lose.
  }
  state::run_ended(s);
  auto& con = s.con;
  con.clear_screen();
  con.place_cursor(2, 34);
  con.set_colours(kBrightWhite, kBlack);
  con.put_line("* TERMINATED *");
  con.set_colours(kWhite, kBlack);
  con.put_line();
  con.put_line();
  con.tab_to(11);
  if (extended_since_start(s) > 0) {
    con.put_line("You have just used QUILLET.EXE and have entered text");
  } else {
    con.put_line("You have just used QUILLET.EXE but have not entered any text");
  }
  con.tab_to(27);
  con.put_line("files into your PAF notes.");
  show_end_failure(con, s.tally, 8);
  keep_exit_lines(s);
  con.refresh();  // these lines stay on the screen when the program ends
  return Step::end;
}

}  // namespace quillet::flow

// The program-wide trap. It decides by the step that failed, never by the
// kind of failure: three steps have a recovery of their own, the closing of
// a run's files goes on as if it had worked, and every other step gets the
// same silent restart-or-quit wait.
#include "console/cp437.h"
#include "console/grid.h"
#include "flow/flow_steps.h"
#include "flow/step_loop.h"

namespace quillet::flow {

using console::kBlack;
using console::kBrightWhite;
using console::kWhite;

Step error_recovery(Session& s, Step failed) {
  auto& con = s.con;
  auto& st = s.st;
  switch (failed) {
    case Step::data_check:
      con.warning_tone();
      con.place_cursor(10, 25);
      con.set_colours(kBrightWhite, kBlack);
      con.put_text("Path ");
      con.put_text(console::typed_to_cp437(st.data_dir));
      con.set_colours(kWhite, kBlack);
      con.put_line(" not found");
      return Step::data_reenter;

    case Step::text_check:
      con.warning_tone();
      con.place_cursor(10, 18);
      con.set_colours(kBrightWhite, kBlack);
      con.put_line("Bad Text Filename please re-enter");
      con.erase_span(st.text_name_field.row, st.text_name_field.col, 15);
      con.erase_span(st.text_dir_field.row, st.text_dir_field.col, 20);
      return Step::text_entry;

    case Step::filter_line:
      con.warning_tone();
      con.place_cursor(10, 15);
      con.set_colours(kWhite, kBlack);
      con.put_line("Your file seems to not be an ASCII text file.");
      con.place_cursor(12, 25);
      con.show_key_prompt({"<", "R", ">estart or <", "Q", ">uit ?"}, true);
      return Step::restart_or_quit;

    case Step::close_run_files:
      // The closing step lets go of every file even when one fails, so
      // entering it again closes nothing and goes on with the run's end.
      return Step::finish_run_closing;

    default: return Step::restart_or_quit;
  }
}

Step restart_or_quit(Session& s) {
  const int choice = s.con.choose_key("RrQq", s.st.last_key);
  return choice <= 2 ? Step::reset_all : Step::finish_run_closing;
}

}  // namespace quillet::flow

// The program-wide trap and every recovery screen it draws. It decides by
// the charge, not by the kind of failure: three charges have a recovery of
// their own, and every other failure gets the same silent restart-or-quit
// wait. The one exception is the note file check, which tells a notes file
// that is not there (refused, never created) from one that fails.
#include <cerrno>

#include "console/cp437.h"
#include "console/grid.h"
#include "flow/flow_steps.h"
#include "flow/step_loop.h"

namespace quillet::flow {
namespace {

using console::kBlack;
using console::kBrightWhite;
using console::kWhite;

void show_restart_or_quit(console::Console& con) {
  con.place_cursor(12, 25);
  con.show_key_prompt({"<", "R", ">estart or <", "Q", ">uit ?"}, true);
}

Step path_not_found(Session& s) {
  auto& con = s.con;
  con.warning_tone();
  con.place_cursor(10, 25);
  con.set_colours(kBrightWhite, kBlack);
  con.put_text("Path ");
  con.put_text(console::typed_to_cp437(s.st.data_dir));
  con.set_colours(kWhite, kBlack);
  con.put_line(" not found");
  return Step::data_reenter;
}

Step bad_text_name(Session& s) {
  auto& con = s.con;
  con.warning_tone();
  con.place_cursor(10, 18);
  con.set_colours(kBrightWhite, kBlack);
  con.put_line("Bad Text Filename please re-enter");
  con.erase_span(s.st.text_name_field.row, s.st.text_name_field.col, 15);
  con.erase_span(s.st.text_dir_field.row, s.st.text_dir_field.col, 20);
  return Step::text_entry;
}

Step not_ascii_text(Session& s) {
  auto& con = s.con;
  con.warning_tone();
  con.place_cursor(10, 15);
  con.set_colours(kWhite, kBlack);
  con.put_line("Your file seems to not be an ASCII text file.");
  show_restart_or_quit(con);
  return Step::restart_or_quit;
}

// Over the check's standby line; the message stands until the
// restart-or-quit wait is answered.
Step notes_file_missing(Session& s) {
  auto& con = s.con;
  con.erase_span(10, 14, 42);
  con.warning_tone();
  con.set_colours(kBrightWhite, kBlack);
  con.place_cursor(10, 14);
  con.put_line("NOTES2.DAT not found at " + s.st.data_dir);
  show_restart_or_quit(con);
  return Step::restart_or_quit;
}

bool is_missing_file(const paf::FileError& error) {
  return error.op() == paf::FileOp::open && error.code() == ENOENT;
}

}  // namespace

Step error_recovery(Session& s, const paf::FileError& error, Step failed, Charge charge) {
  switch (charge) {
    case Charge::filter_line: return not_ascii_text(s);
    case Charge::check_notes_file:
      return is_missing_file(error) ? notes_file_missing(s) : Step::restart_or_quit;
    case Charge::prescan_text_file: return Step::restart_or_quit;
    case Charge::running_step: break;
  }
  switch (failed) {
    case Step::data_check: return path_not_found(s);
    case Step::text_check: return bad_text_name(s);
    default: return Step::restart_or_quit;
  }
}

Step restart_or_quit(Session& s) {
  const int choice = s.con.choose_key("RrQq", s.st.last_key);
  return choice <= 2 ? Step::reset_all : Step::finish_run_closing;
}

}  // namespace quillet::flow

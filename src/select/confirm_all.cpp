// The confirmation of an all-individuals run. Adding the text to every
// individual changes the whole database, so the user says yes first; a
// database without a single whole individual record is refused here,
// because the engine does not check the RIN it is given.
#include "console/cp437.h"
#include "paf/individual_file.h"
#include "select/select_steps.h"

namespace quillet::select {

Step confirm_all(Session& s) {
  auto& con = s.con;
  con.clear_screen();
  con.set_colours(console::kWhite, console::kBlack);
  con.place_cursor(4, 18);
  con.put_line("You have just request to add " + console::typed_to_cp437(s.st.text_name));
  con.place_cursor(5, 18);
  con.put_line("to ALL INDIVIDUALS in your data base.");

  if (paf::whole_individuals(s.fs, s.st.db.indiv) < 1) {
    // RIN 1 does not exist: nothing to add to. The run ends as a quit,
    // since no notes were changed.
    con.place_cursor(7, 18);
    con.put_line("There are no individuals in this data base.");
    con.place_cursor(9, 18);
    con.put_line("Press any key to continue ");
    con.wait_any_key(s.st.last_key);
    con.clear_screen();
    s.st.last_key = "Q";
    return Step::finish_run;
  }

  con.place_cursor(7, 18);
  con.put_line("Are your sure this is what you want to do ? ");
  con.place_cursor(9, 18);
  con.show_key_prompt({"<", "Y", ">es, <", "R", ">e-enter selection, or <", "Q", ">uit "}, true);
  const std::string key = console::upper_cased(con.wait_any_key(s.st.last_key));
  con.clear_screen();
  if (key == "Y") {
    s.st.current_rin = 1;
    return Step::append_notes;
  }
  if (key == "R") return Step::reset_all;
  s.st.last_key = "Q";
  return Step::finish_run;
}

}  // namespace quillet::select

// The target choice: where the text goes (one individual, a group of RINs
// or every individual). A newly chosen database has its notes file
// locked, surveyed and checked first, so that the engine finds nothing but
// zeros behind every end marker and writes only a sound database
// (run/run.h).
#include <memory>

#include "flow/flow_steps.h"
#include "flow/internal/exit_lines.h"
#include "flow/internal/refusal_screen.h"
#include "notes/database.h"
#include "select/candidate_lines.h"
#include "select/select_steps.h"

namespace quillet::flow {

Step target_choice(Session& s) {
  auto& con = s.con;
  // Every run passes here: its tally starts afresh, the run before it is
  // kept for the lines left in the terminal at the end, and its resume
  // lines go (a new run may give the text to the same individuals).
  if (s.tally.attempted) {
    s.tally.resume.clear();
    s.earlier_runs.push_back(std::move(s.tally));
  }
  s.tally = {};
  keep_exit_lines(s);
  // The run starts here, counted in the fresh tally.
  end_note_run(s);
  s.run = std::make_unique<run::Run>(s.fs, s.database, s.guard, s.tally);
  // Choices 3 and 4 (and start_over, which sets 3) take a new database:
  // it is locked and surveyed before its notes file is checked, so that a
  // database in use or damaged is not written at all.
  if (state::new_database(s.st.repeat_choice)) {
    FailingStep scope(s, Charge::check_notes_file);
    const notes::Database db = notes::Database::in(s.st.db.data_dir);
    if (const auto refusal = s.run->hold(db)) {
      show_refusal(s, refusal->text);
      return Step::restart_or_quit;
    }
    check_notes_file(s);
  }

  con.set_colours(console::kWhite, console::kBlack);
  // Rows 10 and 11 may still hold the location screen's question or
  // message: the choice is drawn on clean rows.
  con.erase_span(10, 1, console::kCols);
  con.erase_span(11, 1, console::kCols);
  con.place_cursor(10, 14);
  con.put_line("Import text to a :");
  con.place_cursor(11, 14);
  con.show_key_prompt(
      {"<", "S", ">pecific rin, a <", "G", ">roup of rins or to <", "A", ">ll rins ?"}, false);
  const std::string key = console::upper_cased(con.wait_any_key(s.st.last_key));
  // Any other key takes one individual, looked up next.
  s.st.target = key == "A"   ? notes::Target::all
                : key == "G" ? notes::Target::group
                             : notes::Target::single;

  if (s.st.target == notes::Target::all) return Step::confirm_all;
  if (s.st.target == notes::Target::group) return Step::enter_rin_list;
  con.place_cursor(12, 27);
  con.put_line("**  STANDBY  **");
  con.refresh();  // seen while the lookup gets ready
  select::fill_date_words(s.st);
  con.clear_screen();
  return Step::lookup_individual;
}

}  // namespace quillet::flow

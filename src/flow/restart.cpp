// The two restart steps: start_over, the front of every fresh run, and
// reset_all, which first forgets everything (used after a failure and when
// a selection is entered again).
#include "console/grid.h"
#include "flow/flow_steps.h"

namespace quillet::flow {

void reset_state(Session& s) {
  s.st = ProgramState{};
  // Every slot is let go of even when a close fails; the failure itself
  // still goes to the trap.
  s.files.close_all();
}

Step reset_all(Session& s) {
  state::run_ended(s);  // a restart ends the run that was going on
  reset_state(s);
  s.files.found.forget();
  s.files.run_text.reset();
  s.files.reserved.clear();
  // A restart may choose another database: this one is let go of.
  s.database.release();
  return Step::start_over;
}

Step start_over(Session& s) {
  s.con.clear_screen();
  // From here on every failed file or data operation goes to the trap;
  // it stays armed until the program ends.
  s.trap_armed = true;
  s.files.found.forget();
  s.files.run_text.reset();
  s.files.reserved.clear();
  s.st.indiv_path.clear();
  s.st.notes_path.clear();
  s.st.text_path.clear();
  s.st.target_kind.clear();
  s.st.repeat_choice = 3;
  return Step::location_screen;
}

}  // namespace quillet::flow

// The two restart steps: start_over, the front of every fresh run, and
// reset_all, which first forgets everything (used after a failure and when
// a selection is entered again).
#include <exception>

#include "console/grid.h"
#include "flow/flow_steps.h"
#include "os/file_error.h"

namespace quillet::flow {

void reset_state(Session& s) {
  s.st = ProgramState{};
  // Every file is let go of even when a close fails; the first failure
  // still goes to the trap. The note run itself lives on, between the
  // individuals of a run.
  std::exception_ptr first;
  try {
    if (s.run) s.run->close_files();
  } catch (...) {
    first = std::current_exception();
  }
  try {
    s.files.close_all();
  } catch (...) {
    if (!first) first = std::current_exception();
  }
  if (first) std::rethrow_exception(first);
}

void end_note_run(Session& s) noexcept {
  if (s.run) s.run->end_engine();
  s.run.reset();
}

Step reset_all(Session& s) {
  // A restart ends the run that was going on: the run first, whose end may
  // still take back what it reserved, then its backup, whose manifest
  // records how the run left the files. A close that fails goes to the
  // trap only once both have ended.
  std::exception_ptr failed;
  try {
    reset_state(s);
  } catch (...) {
    failed = std::current_exception();
  }
  end_note_run(s);
  state::run_ended(s);
  s.database.names().forget();
  // A restart may choose another database: this one is let go of.
  s.database.release();
  if (failed) std::rethrow_exception(failed);
  return Step::start_over;
}

Step start_over(Session& s) {
  s.con.clear_screen();
  // From here on every failed file or data operation goes to the trap;
  // it stays armed until the program ends.
  s.trap_armed = true;
  end_note_run(s);
  s.database.names().forget();
  s.st.db.indiv.clear();
  s.st.db.notes.clear();
  s.st.text_path.clear();
  s.st.target = notes::Target::none;
  s.st.repeat_choice = state::RepeatChoice::new_database_same_text;
  return Step::location_screen;
}

}  // namespace quillet::flow

// append_notes: the program's main job as a step. For current_rin it runs
// the note engine (note_engine.h) with the engine's screens, then hands
// over to carry_over for the next RIN of an "A" or "G" run, or to
// finish_run. A refused individual is passed over, except when the notes
// file itself cannot take text (its header is damaged or it is full):
// then the run ends; a database that may not be written at all (in use by
// another program, or damaged) waits for restart or quit.
#include <optional>

#include "import/database_guard.h"
#include "import/engine_screens.h"
#include "import/import_steps.h"
#include "import/note_engine.h"
#include "select/select_steps.h"

namespace quillet::import {
namespace {

// The engine, with a line too long to hold charged to the line filter,
// whose recovery says that the file seems to be no text file.
AppendOutcome run_engine(Session& s, AppendReporter& report) {
  SessionGate gate(s);
  try {
    return extend_notes(s.fs, s.files, s.st, report, gate);
  } catch (const NotTextFile&) {
    state::FailingStep filtering(s, state::Charge::filter_line);
    throw;
  }
}

// The engine's screens, with the session's guard asked before the commit
// writes (the run's backup, made before its first write).
class GuardedScreens : public EngineScreens {
 public:
  explicit GuardedScreens(Session& s) : EngineScreens(s.con, s.st), s_(s) {}
  void committing() override {
    state::before_write(s_);
    EngineScreens::committing();
  }

 private:
  Session& s_;
};

// After the individual: the next RIN of an "A" or "G" run through
// carry_over, or the run's end.
Step next_individual(Session& s) {
  auto& st = s.st;
  std::optional<double> next;
  if (st.target_kind == "A") next = select::next_all_rin(st);
  if (st.target_kind == "G") next = select::next_group_rin(st);
  if (!next) return Step::finish_run;
  close_engine_files(s.files);
  st.current_rin = *next;
  return Step::carry_over;
}

}  // namespace

Step append_notes(Session& s) {
  GuardedScreens screens(s);
  switch (run_engine(s, screens)) {
    case AppendOutcome::header_damaged:
    case AppendOutcome::notes_full: return Step::finish_run;
    // The refusal and the restart-or-quit prompt stand on the screen.
    case AppendOutcome::database_refused: return Step::restart_or_quit;
    case AppendOutcome::extended:
    case AppendOutcome::rin_not_in_file:
    case AppendOutcome::chain_damaged: break;
  }
  return next_individual(s);
}

}  // namespace quillet::import

// append_notes: the program's main job as a step. For current_rin it runs
// the note engine (note_engine.h) with the engine's screens, then hands
// over to carry_over for the next RIN of an "A" or "G" run, or to
// finish_run. A refused individual is passed over, except when the notes
// file itself cannot take text (its header is damaged or it is full):
// then the run ends; a database that may not be written at all (in use by
// another program, or damaged) waits for restart or quit. Each outcome is
// counted in the session's run tally, and a multi-RIN run keeps the line
// that says where to start again up to date in the terminal.
#include <signal.h>

#include <memory>
#include <optional>
#include <vector>

#include "import/database_guard.h"
#include "import/engine_screens.h"
#include "import/held_signals.h"
#include "import/import_steps.h"
#include "import/note_commit.h"
#include "import/note_engine.h"
#include "import/resume_note.h"
#include "select/select_steps.h"

namespace quillet::import {
namespace {

bool multi_rin(const state::ProgramState& st) {
  return st.target_kind == "A" || st.target_kind == "G";
}

// The RINs an "A" or "G" run takes after current_rin, as next_individual
// will find them, for the engine to plan ahead.
std::vector<double> upcoming_rins(const state::ProgramState& st) {
  std::vector<double> out;
  if (!multi_rin(st)) return out;
  state::ProgramState at = st;
  while (out.size() < kMostAhead) {
    const std::optional<double> next =
        at.target_kind == "A" ? select::next_all_rin(at) : select::next_group_rin(at);
    if (!next) break;
    out.push_back(*next);
    at.current_rin = *next;
  }
  return out;
}

// The engine, with a line that is no text charged to the line filter,
// whose recovery says that the file seems to be no text file.
AppendOutcome run_engine(Session& s, AppendReporter& report) {
  SessionGate gate(s);
  try {
    return extend_notes(s.fs, s.files, s.st, report, gate, upcoming_rins);
  } catch (const NotTextFile&) {
    state::FailingStep filtering(s, state::Charge::filter_line);
    throw;
  }
}

// The engine's screens, with the session's guard asked before the commit
// writes (the run's backup, made before its first write). From the commit
// on, the terminal's signals are held back until release(), so that a
// Ctrl-C during or right after the writes ends the program only once the
// resume line names this individual as done.
class GuardedScreens : public EngineScreens {
 public:
  explicit GuardedScreens(Session& s) : EngineScreens(s.con, s.st), s_(s) {}
  void committing() override {
    state::before_write(s_);
    held_.emplace();
    EngineScreens::committing();
  }
  void release() { held_.reset(); }

 private:
  Session& s_;
  std::optional<HeldSignals> held_;
};

// True when a signal that ends the program waits for the hold to end.
bool stop_pending() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    if (sigismember(&pending, sig) == 1) return true;
  }
  return false;
}

// Counts the individual's outcome in the run's tally.
void tally(state::RunTally& t, double rin, AppendOutcome outcome) {
  t.attempted = true;
  switch (outcome) {
    case AppendOutcome::extended:
      t.extended += 1;
      t.last_extended = rin;
      return;
    case AppendOutcome::rin_not_in_file:
    case AppendOutcome::chain_damaged:
    case AppendOutcome::header_damaged:
    case AppendOutcome::notes_full: t.unchanged.push_back(rin); return;
    case AppendOutcome::database_refused: return;  // the run waits for restart or quit
  }
}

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

// Where the run goes after this individual; at the run's end (or when it
// stops) the links not yet synced are made durable first, before the
// completion text can say that the text was added.
Step after_individual(Session& s, AppendOutcome outcome) {
  switch (outcome) {
    // The notes file takes no text: the run ends, and its resume line
    // still names this individual as the next to do.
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

}  // namespace

Step append_notes(Session& s) {
  const double rin = s.st.current_rin;
  const bool multi = multi_rin(s.st);
  if (multi) s.con.set_exit_note(resume_note(s.tally, rin));
  GuardedScreens screens(s);
  const AppendOutcome outcome = run_engine(s, screens);
  tally(s.tally, rin, outcome);
  const Step next = after_individual(s, outcome);
  if (next != Step::carry_over) sync_unsynced(s.fs, s.files, s.st);
  // A run that stopped short keeps its resume line as it was.
  if (next != Step::carry_over && next != Step::finish_run) return next;
  if (outcome == AppendOutcome::header_damaged || outcome == AppendOutcome::notes_full) return next;
  if (multi) {
    // A run that reached its end leaves nothing to resume.
    s.con.set_exit_note(next == Step::carry_over ? resume_note(s.tally, s.st.current_rin) : "");
  }
  // While turns are reserved, the terminal's signals stay held between
  // individuals too, and one that came is taken here, at the end of an
  // individual: the blocks reserved for the individuals after this one
  // are taken back first, so that the files stand as a run that wrote one
  // individual at a time leaves them.
  if (!s.files.reserved.empty()) {
    if (!s.files.reserved.keep) s.files.reserved.keep = std::make_shared<HeldSignals>();
    if (stop_pending()) sync_unsynced(s.fs, s.files, s.st);
  }
  screens.release();
  return next;
}

}  // namespace quillet::import

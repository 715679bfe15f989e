// append_notes: the program's main job as a step. For current_rin it runs
// the session's note run (notes/note_run.h) with the engine's screens,
// then hands over to carry_over for the next RIN of an "A" or "G" run, or
// to finish_run. A refused individual is passed over, except when the
// notes file itself cannot take text (its header is damaged or it is
// full): then the run ends; a database that may not be written at all (in
// use by another program, damaged, or replaced during the run) waits for
// restart or quit. Each outcome is counted in the session's run tally, and
// a multi-RIN run keeps the line that says where to start again up to
// date in the terminal.
#include <signal.h>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "flow/engine_screens.h"
#include "flow/exit_lines.h"
#include "flow/flow_steps.h"
#include "flow/refusal_screen.h"
#include "flow/resume_note.h"
#include "notes/held_signals.h"
#include "notes/note_run.h"
#include "notes/text_file.h"

namespace quillet::flow {
namespace {

using notes::AppendOutcome;
using notes::Rin;

// Between individuals, while blocks are reserved ahead, the terminal's
// signals are held back; one that came is taken at the end of an
// individual, once what is reserved has been taken back.
class TerminalHooks : public notes::RunHooks {
 public:
  std::shared_ptr<void> hold() override { return std::make_shared<notes::HeldSignals>(); }
  bool stop_pending() override {
    sigset_t pending;
    if (sigpending(&pending) != 0) return false;
    for (int sig : notes::kStopSignals) {
      if (sigismember(&pending, sig) == 1) return true;
    }
    return false;
  }
};

TerminalHooks terminal_hooks;

// The session's run, made at a run's first individual from what the
// target choice and the selection left in ProgramState; the position the
// run stands at is what ProgramState carries.
notes::NoteRun& note_run(Session& s) {
  const auto& st = s.st;
  const notes::Database db = notes::Database::in(st.data_dir);
  if (!s.run || s.run->finished() || s.run->target() != st.target || s.run->database() != db) {
    end_note_run(s);
    s.run = std::make_unique<notes::NoteRun>(
        s.fs, s.database, db,
        std::make_unique<notes::TextFile>(s.fs, s.database.names(), st.text_path), st.target,
        std::vector<Rin>(st.rin_list.begin(), st.rin_list.end()), st.group_stop_rin,
        notes::RunPosition{st.current_rin, st.group_next}, s.guard, &terminal_hooks);
  }
  s.run->seek({st.current_rin, st.group_next});
  return *s.run;
}

// The engine, with a line that is no text charged to the line filter,
// whose recovery says that the file seems to be no text file.
AppendOutcome run_engine(Session& s, notes::NoteRun& run, notes::AppendReporter& report) {
  try {
    return run.extend(s.st.current_rin, report);
  } catch (const notes::NotTextFile&) {
    state::FailingStep filtering(s, state::Charge::filter_line);
    throw;
  }
}

// The engine's screens. From the commit on, the terminal's signals are
// held back until release(), so that a Ctrl-C during or right after the
// writes ends the program only once the resume line names this
// individual as done.
class HeldScreens : public EngineScreens {
 public:
  explicit HeldScreens(Session& s) : EngineScreens(s.con, s.st) {}
  void committing() override {
    held_.emplace();
    EngineScreens::committing();
  }
  void release() { held_.reset(); }

 private:
  std::optional<notes::HeldSignals> held_;
};

// Counts the individual's outcome in the run's tally.
void tally(state::RunTally& t, Rin rin, AppendOutcome outcome) {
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

// Where a multi-RIN run stands before `at.current` (not yet done), and the
// command that gives the text to it and to every RIN after it.
std::string resume_lines(const Session& s, notes::RunPosition at) {
  const auto& st = s.st;
  if (!notes::multi_rin(st.target)) return {};
  std::vector<Rin> left{at.current};
  if (st.target == notes::Target::group) {
    // The list ends the run at its largest entry; it holds only RINs in
    // the file.
    const notes::RunOrder order{st.target, st.rin_list, st.group_stop_rin};
    const std::vector<Rin> after =
        notes::rins_after(order, at, std::numeric_limits<Rin>::max(), st.rin_list.size());
    left.insert(left.end(), after.begin(), after.end());
  }
  return resume_note(s.tally, at.current) + "\nquillet: to finish the run: " +
         finish_command(st.data_dir, st.text_path, st.target, left) + "\n";
}

// After the individual: the next RIN of an "A" or "G" run through
// carry_over, or the run's end.
Step next_individual(Session& s, notes::NoteRun& run) {
  const std::optional<notes::RunPosition> next = run.next();
  if (!next) return Step::finish_run;
  run.close_files();
  s.st.current_rin = next->current;
  s.st.group_next = next->group_next;
  return Step::carry_over;
}

// Where the run goes after this individual.
Step after_individual(Session& s, notes::NoteRun& run, AppendOutcome outcome) {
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
  return next_individual(s, run);
}

}  // namespace

Step append_notes(Session& s) {
  const Rin rin = s.st.current_rin;
  const notes::RunPosition here{rin, s.st.group_next};
  s.tally.resume = resume_lines(s, here);
  keep_exit_lines(s);
  HeldScreens screens(s);
  notes::NoteRun& run = note_run(s);
  s.st.notes_path = run.database().notes;
  const AppendOutcome outcome = run_engine(s, run, screens);
  s.st.last_rin = run.last_rin();
  s.st.text_line_count = run.lines();
  if (outcome == AppendOutcome::database_refused) show_refusal(s, run.refusal()->text);
  tally(s.tally, rin, outcome);
  if (s.guard != nullptr && s.tally.backup_folder.empty()) {
    s.tally.backup_folder = s.guard->backup_folder();
  }
  const Step next = after_individual(s, run, outcome);
  // At the run's end (or where it stops) the links not yet synced are
  // made durable, before the completion text can say that the text was
  // added.
  if (next != Step::carry_over) run.finish();
  const bool stopped_short = (next != Step::carry_over && next != Step::finish_run) ||
                             outcome == AppendOutcome::header_damaged ||
                             outcome == AppendOutcome::notes_full;
  // Every individual of the run done: its record says so, and no resume
  // is offered for it.
  if (!stopped_short && next == Step::finish_run && s.guard != nullptr) s.guard->run_complete();
  // A run that stopped short still names this individual as the next to
  // do; one that reached its end leaves nothing to resume.
  if (next == Step::carry_over) {
    s.tally.resume = resume_lines(s, {s.st.current_rin, s.st.group_next});
  } else if (stopped_short) {
    s.tally.resume = resume_lines(s, here);
  } else {
    s.tally.resume.clear();
  }
  keep_exit_lines(s);
  if (stopped_short) return next;
  run.take_stop();
  screens.release();
  return next;
}

}  // namespace quillet::flow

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

#include "flow/flow_steps.h"
#include "flow/internal/engine_screens.h"
#include "flow/internal/exit_lines.h"
#include "flow/internal/refusal_screen.h"
#include "flow/internal/resume_note.h"
#include "notes/held_signals.h"
#include "notes/note_run.h"
#include "notes/text_file.h"
#include "run/run.h"

namespace quillet::flow {
namespace {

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

// The session's run, started at a run's first individual from what the
// target choice and the selection left in ProgramState; the position the
// run stands at is what ProgramState carries.
notes::NoteRun& note_run(Session& s) {
  const auto& st = s.st;
  const notes::Database db = notes::Database::in(st.db.data_dir);
  if (!s.run) s.run = std::make_unique<run::Run>(s.fs, s.database, s.guard, s.tally);
  run::Run& r = *s.run;
  if (!r.started() || r.engine().finished() || r.engine().target() != st.target ||
      r.engine().database() != db) {
    r.start(db, std::make_unique<notes::TextFile>(s.fs, s.database.names(), st.text_path),
            {st.target, std::vector<Rin>(st.rin_list.begin(), st.rin_list.end()), st.group_stop_rin,
             notes::RunPosition{st.current_rin, st.group_next}},
            &terminal_hooks);
  }
  r.engine().seek({st.current_rin, st.group_next});
  return r.engine();
}

// The engine's turn, with a line that is no text charged to the line
// filter, whose recovery says that the file seems to be no text file.
run::Turn run_engine(Session& s, notes::AppendReporter& report) {
  try {
    return s.run->turn(s.st.current_rin, report);
  } catch (const text::NotTextFile&) {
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
         finish_command(st.db.data_dir, st.text_path, st.target, left) + "\n";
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
Step after_individual(Session& s, notes::NoteRun& run, run::Verdict verdict) {
  switch (verdict) {
    // The notes file takes no text: the run ends, and its resume line
    // still names this individual as the next to do.
    case run::Verdict::stops: return Step::finish_run;
    // The refusal and the restart-or-quit prompt stand on the screen.
    case run::Verdict::waits: return Step::restart_or_quit;
    case run::Verdict::goes_on:
    case run::Verdict::skips: break;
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
  s.st.db.notes = run.database().notes;
  const run::Turn turn = run_engine(s, screens);
  s.st.last_rin = run.last_rin();
  s.st.text_line_count = run.lines();
  if (turn.verdict == run::Verdict::waits) show_refusal(s, run.refusal()->text);
  if (s.guard != nullptr && s.tally.backup_folder.empty()) {
    s.tally.backup_folder = s.guard->backup_folder();
  }
  const Step next = after_individual(s, run, turn.verdict);
  const bool stopped_short =
      turn.verdict == run::Verdict::stops || turn.verdict == run::Verdict::waits;
  // At the run's end (or where it stops) the links not yet synced are
  // made durable, before the completion text can say that the text was
  // added; every individual of the run done, its record says so, and no
  // resume is offered for it.
  if (next != Step::carry_over) s.run->finish(!stopped_short && next == Step::finish_run);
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

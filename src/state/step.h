// The program is a chain of steps. Each step is a function that does its
// screen's work and returns the step that follows; one loop runs them (see
// step_loop.h). A failed file or data operation throws os::FileError; the
// loop's one trap catches it and decides by the charge: the step that was
// running, or the narrower part of it that a FailingStep scope names.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "notes/database_gate.h"
#include "notes/note_run.h"
#include "notes/write_guard.h"
#include "os/file_system.h"
#include "run/run.h"
#include "state/program_state.h"
#include "state/run_tally.h"

namespace quillet::state {

enum class Step {
  end,  // the program ends (exit status 0)

  // Start-up and locations.
  banner,
  start_over,
  reset_all,
  location_screen,
  data_entry,
  data_check,
  data_reenter,
  text_stage,
  text_entry,
  empty_name,
  text_check,
  confirm_locations,

  // Target choice and selection.
  target_choice,
  confirm_all,
  enter_rin_list,
  lookup_individual,

  // The note run.
  append_notes,

  // Run end.
  finish_run,          // from its beginning (FINISHED title)
  finish_run_closing,  // at its closing step
  terminated_screen,
  repeat_menu,
  carry_over,

  // Recovery.
  restart_or_quit,
};

// What a failure is charged to: the step that was running, or a narrower
// part of a step with a recovery of its own, named by a FailingStep scope.
// Charges are not steps: the loop never runs one.
enum class Charge {
  running_step,       // no narrower scope: the running step answers
  filter_line,        // in append_notes: cleaning a line read from the text file
  check_notes_file,   // in target_choice: the note file check
  prescan_text_file,  // in confirm_locations: the text pre-scan
};

// The files the screens hold open across steps (the lookup's, the
// pre-scan's); every slot is closed by reset_all and by finish_run. The
// note run holds its own.
struct OpenFiles {
  std::unique_ptr<os::File> indiv;
  std::unique_ptr<os::File> names;
  std::unique_ptr<os::File> text;
  std::unique_ptr<os::File> marriages;

  // Closes every open file. A failed close still lets go of the file; the
  // first failure is rethrown after all are closed.
  void close_all();
};

struct Session {
  Session(console::Console& c, os::FileSystem& f) : con(c), fs(f), database(f) {}

  console::Console& con;
  os::FileSystem& fs;
  ProgramState st;
  OpenFiles files;
  // The locks and the notes survey of the database written to, and the
  // names its files were found under.
  notes::DatabaseGate database;
  // The run under way, from its target choice to its end: the note file
  // check and, from its first individual on, the engine's run; it lives
  // across carry_over.
  std::unique_ptr<run::Run> run;
  RunTally tally;  // what the run has done, across carry_over
  // The tallies of the runs before this one since the program started,
  // for the lines left in the terminal when it ends.
  std::vector<RunTally> earlier_runs;
  // The current folder (host path), where REPEAT.$$$ is made, for the
  // message of a failure there; empty when it is not known.
  std::string current_folder;

  // The backup before a run's first write, when the program installs one.
  notes::WriteGuard* guard = nullptr;

  bool trap_armed = false;
  Step running = Step::banner;           // the step the loop runs
  Charge charge = Charge::running_step;  // what a failure in it is charged to
};

using StepFunction = Step (*)(Session&);

// The session's guard, if any: before a write to the database, and at the
// end of a run.
inline void before_write(Session& s) {
  if (s.guard != nullptr) s.guard->before_write(s.st.db.data_dir);
}
// What could not be recorded at the run's end is kept in its tally, for
// the screens and the lines left in the terminal to tell.
inline void run_ended(Session& s) {
  if (s.guard == nullptr) return;
  s.guard->run_ended();
  std::string failure = s.guard->run_end_failure();
  if (!failure.empty()) s.tally.end_failure = std::move(failure);
}

// Charges failures inside its scope to a narrower part of the running
// step, e.g. the filtering of a text line inside the note engine. A
// failure leaves the charge in place for the trap to read; the loop sets it
// back before the next step.
class FailingStep {
 public:
  FailingStep(Session& s, Charge charge)
      : s_(s), saved_(s.charge), uncaught_(std::uncaught_exceptions()) {
    s.charge = charge;
  }
  ~FailingStep() {
    if (std::uncaught_exceptions() == uncaught_) s_.charge = saved_;
  }
  FailingStep(const FailingStep&) = delete;
  FailingStep& operator=(const FailingStep&) = delete;

 private:
  Session& s_;
  Charge saved_;
  int uncaught_;
};

}  // namespace quillet::state

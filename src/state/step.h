// The program is a chain of steps. Each step is a function that does its
// screen's work and returns the step that follows; one loop runs them (see
// step_loop.h). A failed file or data operation throws paf::FileError; the
// loop's one trap catches it and decides by the step that was running, or
// by the narrower step a FailingStep scope names.
#pragma once

#include <exception>
#include <memory>

#include "console/console.h"
#include "paf/file_system.h"
#include "state/database_guard.h"
#include "state/program_state.h"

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

  // Note import.
  append_notes,
  // Narrower steps, named by FailingStep scopes inside the steps above.
  filter_line,        // append_notes: cleaning a line read from the text file
  check_notes_file,   // target_choice: the note file check
  prescan_text_file,  // confirm_locations: the text pre-scan

  // Run end.
  finish_run,          // from its beginning (FINISHED title)
  finish_run_closing,  // at its closing step
  close_run_files,     // narrower step inside finish_run: closing files
  terminated_screen,
  repeat_menu,
  carry_over,

  // Recovery.
  restart_or_quit,
};

// The files a run holds open across screens; every slot is closed by
// reset_all and by finish_run.
struct OpenFiles {
  std::unique_ptr<paf::File> indiv;
  std::unique_ptr<paf::File> names;
  std::unique_ptr<paf::File> notes;
  std::unique_ptr<paf::File> text;
  std::unique_ptr<paf::File> marriages;

  // Closes every open file. A failed close still lets go of the file; the
  // first failure is rethrown after all are closed.
  void close_all();
};

struct Session {
  Session(console::Console& c, paf::FileSystem& f) : con(c), fs(f) {}

  console::Console& con;
  paf::FileSystem& fs;
  ProgramState st;
  OpenFiles files;
  DatabaseGuard guard;

  bool trap_armed = false;
  Step running = Step::banner;  // the step a failure is charged to
};

using StepFunction = Step (*)(Session&);

// Charges failures inside its scope to a narrower step than the one
// running, e.g. the filtering of a text line inside the note engine.
// A failure leaves the narrower step in place for the trap to read.
class FailingStep {
 public:
  FailingStep(Session& s, Step step)
      : s_(s), saved_(s.running), uncaught_(std::uncaught_exceptions()) {
    s.running = step;
  }
  ~FailingStep() {
    if (std::uncaught_exceptions() == uncaught_) s_.running = saved_;
  }
  FailingStep(const FailingStep&) = delete;
  FailingStep& operator=(const FailingStep&) = delete;

 private:
  Session& s_;
  Step saved_;
  int uncaught_;
};

}  // namespace quillet::state

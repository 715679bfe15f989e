// The one loop that runs the steps, and the program-wide trap.
#pragma once

#include "os/file_error.h"
#include "state/step.h"

namespace quillet::flow {

using state::Charge;
using state::FailingStep;
using state::ProgramState;
using state::Session;
using state::Step;
using state::StepFunction;

// The function that carries out a step; every step has one.
StepFunction step_function(Step step);

// Runs steps from `first` until Step::end, or until `until` is next, which
// is then left in Session::running (tests stop before a screen that way).
// Every os::FileError thrown by a step after the trap is armed goes to
// error_recovery, which decides by the charge where the program goes on.
void run_steps(Session& s, Step first = Step::banner, Step until = Step::end);

// The trap: draws the recovery screen of a failure in step `failed`, or in
// the narrower `charge` within it, and returns the step that follows.
// Only the note file check looks at the error itself: a notes file that is
// not there is told apart from one that fails.
Step error_recovery(Session& s, const os::FileError& error, Step failed,
                    Charge charge = Charge::running_step);

}  // namespace quillet::flow

// The one loop that runs the steps, and the program-wide trap.
#pragma once

#include "state/step.h"

namespace quillet::flow {

using state::FailingStep;
using state::ProgramState;
using state::Session;
using state::Step;
using state::StepFunction;

// The function that carries out a step.
StepFunction step_function(Step step);

// Runs steps from `first` until Step::end, or until `until` is next, which
// is then left in Session::running (tests stop before a screen that way).
// Every paf::FileError thrown by a step after the trap is armed goes to
// error_recovery, which decides by the failing step where the program
// goes on.
void run_steps(Session& s, Step first = Step::banner, Step until = Step::end);

// The trap: what follows a failure in `failed`.
Step error_recovery(Session& s, Step failed);

}  // namespace quillet::flow

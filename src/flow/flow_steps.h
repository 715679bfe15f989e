// The steps of start-up, locations, run end, repeat menu and recovery.
#pragma once

#include "state/step.h"

namespace quillet::flow {

using state::FailingStep;
using state::ProgramState;
using state::Session;
using state::Step;
using state::StepFunction;

Step banner_screen(Session& s);
Step start_over(Session& s);
Step reset_all(Session& s);
Step location_screen(Session& s);
Step data_entry(Session& s);
Step data_check(Session& s);
Step data_reenter(Session& s);
Step text_stage(Session& s);
Step text_entry(Session& s);
Step empty_name(Session& s);
Step text_check(Session& s);
Step confirm_locations(Session& s);
Step target_choice(Session& s);

Step finish_run(Session& s);
Step finish_run_closing(Session& s);
Step terminated_screen(Session& s);
Step repeat_menu(Session& s);
Step carry_over(Session& s);
Step restart_or_quit(Session& s);

// The first half of reset_all: every value back to its start value and
// every file closed, without the restart (carry_over uses it).
void reset_state(Session& s);

}  // namespace quillet::flow

// Steps whose screens are not built yet end the program at once.
#include "flow/flow_steps.h"
#include "flow/step_loop.h"

namespace quillet::flow {

// None of these steps touches its session. Returning Step::end makes the loop in run_steps finish,
// so no further step is run after one of them.
Step banner_screen(Session&) { return Step::end; }
Step start_over(Session&) { return Step::end; }
Step reset_all(Session&) { return Step::end; }
Step location_screen(Session&) { return Step::end; }
Step data_entry(Session&) { return Step::end; }
Step data_check(Session&) { return Step::end; }
Step data_reenter(Session&) { return Step::end; }
Step text_stage(Session&) { return Step::end; }
Step text_entry(Session&) { return Step::end; }
Step empty_name(Session&) { return Step::end; }
Step text_check(Session&) { return Step::end; }
Step confirm_locations(Session&) { return Step::end; }
Step finish_run(Session&) { return Step::end; }
Step finish_run_closing(Session&) { return Step::end; }
Step terminated_screen(Session&) { return Step::end; }
Step repeat_menu(Session&) { return Step::end; }
Step carry_over(Session&) { return Step::end; }
Step restart_or_quit(Session&) { return Step::end; }
// Returns no step, so what follows is up to its caller; the session keeps the values it had.
void reset_state(Session&) {}
// Ends the run whichever step is passed in, without drawing a screen.
Step error_recovery(Session&, Step) { return Step::end; }

}  // namespace quillet::flow

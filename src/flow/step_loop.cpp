// The step loop: which function runs each step, and the loop that runs
// them with the trap around every step.
#include "flow/step_loop.h"

#include <cstdlib>

#include "flow/flow_steps.h"
#include "os/file_error.h"
#include "select/select_steps.h"

namespace quillet::flow {

StepFunction step_function(Step step) {
  switch (step) {
    case Step::banner: return banner_screen;
    case Step::start_over: return start_over;
    case Step::reset_all: return reset_all;
    case Step::location_screen: return location_screen;
    case Step::data_entry: return data_entry;
    case Step::data_check: return data_check;
    case Step::data_reenter: return data_reenter;
    case Step::text_stage: return text_stage;
    case Step::text_entry: return text_entry;
    case Step::empty_name: return empty_name;
    case Step::text_check: return text_check;
    case Step::confirm_locations: return confirm_locations;
    case Step::target_choice: return target_choice;
    case Step::confirm_all: return select::confirm_all;
    case Step::enter_rin_list: return select::enter_rin_list;
    case Step::lookup_individual: return select::lookup_individual;
    case Step::append_notes: return append_notes;
    case Step::finish_run: return finish_run;
    case Step::finish_run_closing: return finish_run_closing;
    case Step::terminated_screen: return terminated_screen;
    case Step::repeat_menu: return repeat_menu;
    case Step::carry_over: return carry_over;
    case Step::restart_or_quit: return restart_or_quit;
    // The loop stops before the end; run, it does nothing and stays there.
    case Step::end: return [](Session&) { return Step::end; };
  }
  std::abort();  // no other value is a Step
}

void run_steps(Session& s, Step first, Step until) {
  Step step = first;
  while (step != Step::end) {
    s.running = step;
    s.charge = Charge::running_step;
    if (step == until) return;
    try {
      step = step_function(step)(s);
    } catch (const os::FileError& e) {
      if (!s.trap_armed) throw;
      // What the run reserved ahead is taken back before the trap's screen.
      if (s.run) s.run->take_back();
      step = error_recovery(s, e, s.running, s.charge);
    }
  }
}

}  // namespace quillet::flow

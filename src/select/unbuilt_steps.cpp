// Selections that are not built yet end the run on the TERMINATED screen:
// nothing has been written at that point.
#include "select/select_steps.h"

namespace quillet::select {

Step enter_rin_list(Session&) { return Step::terminated_screen; }
Step lookup_individual(Session&) { return Step::terminated_screen; }

}  // namespace quillet::select

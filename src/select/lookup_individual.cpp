// Not built yet: this selection ends the run on the TERMINATED screen;
// nothing has been written at that point.
#include "select/select_steps.h"

namespace quillet::select {

Step lookup_individual(Session&) { return Step::terminated_screen; }

}  // namespace quillet::select

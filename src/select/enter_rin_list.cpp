// Not built yet: this selection ends the run on the TERMINATED screen;
// nothing has been written at that point.
#include "select/select_steps.h"

namespace quillet::select {

Step enter_rin_list(Session&) { return Step::terminated_screen; }

}  // namespace quillet::select

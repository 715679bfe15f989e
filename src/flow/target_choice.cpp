// Not built yet: the run ends after the locations are confirmed.
#include "flow/flow_steps.h"

namespace quillet::flow {

Step target_choice(Session&) { return Step::end; }

}  // namespace quillet::flow

// Selection steps not built yet end the program at once.
#include "select/select_steps.h"

namespace quillet::select {

Step enter_rin_list(Session&) { return Step::end; }
Step lookup_individual(Session&) { return Step::end; }

}  // namespace quillet::select

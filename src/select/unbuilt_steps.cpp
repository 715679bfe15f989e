// Selection steps not built yet end the program at once.
#include "select/select_steps.h"

namespace quillet::select {

Step confirm_all(Session&) { return Step::end; }
Step enter_rin_list(Session&) { return Step::end; }
Step lookup_individual(Session&) { return Step::end; }

}  // namespace quillet::select

// Selection steps not built yet end the program at once.
#include "select/select_steps.h"

namespace quillet::select {

Step confirm_all(Session&) { return Step::end; }
Step enter_rin_list(Session&) { return Step::end; }
Step lookup_individual(Session&) { return Step::end; }
std::optional<double> next_all_rin(const flow::ProgramState&) { return std::nullopt; }
std::optional<double> next_group_rin(flow::ProgramState&) { return std::nullopt; }

}  // namespace quillet::select

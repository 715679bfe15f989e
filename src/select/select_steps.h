// The steps that turn what the user types into RINs.
#pragma once

#include <optional>

#include "flow/step.h"

namespace quillet::select {

using flow::Session;
using flow::Step;

Step confirm_all(Session& s);
Step enter_rin_list(Session& s);
Step lookup_individual(Session& s);

// The next RIN of an all-individuals run, or none when the run is over.
std::optional<double> next_all_rin(const flow::ProgramState& st);
// The next RIN of a group run, or none; advances group_next.
std::optional<double> next_group_rin(flow::ProgramState& st);

}  // namespace quillet::select

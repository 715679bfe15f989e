// The steps that turn what the user types into RINs.
#pragma once

#include <optional>
#include <string>

#include "state/step.h"

namespace quillet::select {

using state::Session;
using state::Step;

Step confirm_all(Session& s);
Step enter_rin_list(Session& s);
Step lookup_individual(Session& s);

// The next RIN of an all-individuals run, or none when the run is over.
std::optional<double> next_all_rin(const state::ProgramState& st);
// The next RIN of a group run, or none; advances group_next.
std::optional<double> next_group_rin(state::ProgramState& st);

}  // namespace quillet::select

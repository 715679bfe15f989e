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

}  // namespace quillet::select

// The screen of a database that may not be written (in use by another
// program, damaged, or replaced during the run): the gate's message below
// the screen's upper rows, then the restart-or-quit prompt.
#pragma once

#include <string_view>

#include "state/step.h"

namespace quillet::flow {

// The message in lines of at most 76 characters from row 10, after the
// warning tone, and the restart-or-quit prompt below it; the caller goes
// to restart_or_quit.
void show_refusal(state::Session& s, std::string_view message);

}  // namespace quillet::flow

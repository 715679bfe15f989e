// The line a multi-RIN run keeps in the terminal for the moment the
// program ends, however it ends (Ctrl-C included): the last RIN whose
// notes were extended and the next one to do, so that the user can start
// again from there without adding the text to anyone twice.
#pragma once

#include <string>

#include "state/run_tally.h"

namespace quillet::import {

// "quillet: the last RIN whose notes were extended is 7; the next RIN to
// do is 8.", or, before any was extended, "quillet: no notes were extended
// yet; the next RIN to do is 1."
std::string resume_note(const state::RunTally& tally, double next_rin);

}  // namespace quillet::import

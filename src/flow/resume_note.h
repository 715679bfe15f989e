// The line a multi-RIN run keeps in the terminal for the moment the
// program ends, however it ends (Ctrl-C included): the last RIN whose
// notes were extended and the next one to do, so that the user can start
// again from there without adding the text to anyone twice.
#pragma once

#include <string>

#include "notes/rin.h"
#include "state/run_tally.h"

namespace quillet::flow {

// "quillet: last RIN whose notes were extended: 7; next RIN to do: 8.",
// or, before any was extended, "quillet: no notes were extended yet; next
// RIN to do: 1.". It fits one row of 80 columns for any two RINs up to
// 65,535 (74 characters at the most), so it never wraps in the terminal.
std::string resume_note(const state::RunTally& tally, notes::Rin next_rin);

}  // namespace quillet::flow

// What a run did, said below the completion text: how many individuals
// received the text, and which were left unchanged (a RIN not in the
// file, a damaged chain, a notes file that took no more), so that a
// refusal in the middle of a long run is not lost behind the question
// whether to add another file.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "state/run_tally.h"

namespace quillet::flow {

// The summary's rows, each to be written from column 11: the count of
// individuals that received the text, then, when any was left unchanged,
// their count and RINs (as many as fit in the row, then how many more).
// Nothing for a run that never reached the note engine.
std::vector<std::string> run_summary_rows(const state::RunTally& tally);

// Writes the rows in white from `first_row` on, column 11, and below them
// what could not be recorded at the run's end (show_end_failure).
void show_run_summary(console::Console& con, const state::RunTally& tally, int first_row);

// What could not be recorded when the run ended, in bright white from
// `first_row` on, column 11, broken between words to fit; nothing when
// nothing failed. Returns the row after it.
int show_end_failure(console::Console& con, const state::RunTally& tally, int first_row);

}  // namespace quillet::flow

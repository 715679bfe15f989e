// What one run has done so far: how many individuals received the text,
// which were left unchanged, and the last RIN whose notes were extended.
// It lives in the Session, not in ProgramState, because carry_over resets
// ProgramState between the individuals of a run (REPEAT.$$$ carries only
// the values it always has); the target choice starts it afresh for each
// run. The run's end shows it, and a multi-RIN run keeps a line in the
// terminal from it that says where to start again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "notes/rin.h"
#include "run/tally.h"

namespace quillet::state {

// The counts are the run's own (run/tally.h); the rest is what the screens
// and the lines left in the terminal tell of it.
struct RunTally : run::Tally {
  std::string backup_folder;  // host path of the run's backup, if it made one
  // What could not be recorded when the run ended, with what still holds
  // (notes::WriteGuard::run_end_failure); empty when nothing failed.
  std::string end_failure;
  // While a multi-RIN run has not reached its end: the lines that say
  // where it stands and the command that finishes it; empty otherwise.
  std::string resume;
};

}  // namespace quillet::state

// The part of `quillet resume` that finishes an undo of a run's lines
// (`quillet undo DIR --run ID`) cut short: from the decision drawn from
// the undo's own record, the individuals still to do get the run's lines
// taken out (cli/run_removal.h), as a run of its own with its own backup
// and record, under the locks the resume took before it read the record.
// Those done stay done; one still to do whose notes no longer hold the
// run's lines as it stored them refuses the whole resume, and nothing is
// written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "backup/backup_folders.h"
#include "backup/record/run_record_file.h"
#include "cli/arguments.h"
#include "cli/command_io.h"
#include "notes/database_gate.h"

namespace quillet::cli {

struct UndoResume {
  notes::DatabaseGate& gate;  // held since the decision
  const DatabasePaths& paths;
  const std::string& dir;                // as the user named it
  const backup::FoundRunRecord& record;  // of the undo cut short
  std::string folder;                    // the run whose lines it takes out
  std::size_t done = 0;                  // individuals with the lines out already
  std::vector<std::uint32_t> rins;       // still to do, in the undo's order
  bool dry_run = false;
  backup::Keep keep;
};

// Prints what it did or would do; returns the exit status.
int resume_undo_run(CommandIo& io, const UndoResume& u);

}  // namespace quillet::cli

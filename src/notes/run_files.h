// The files one run of the engine holds open, and what its commits leave
// behind for the next individual: the links written but not yet synced
// and the turns reserved ahead (see note_commit.h).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "notes/commit_before.h"
#include "notes/reserved_turns.h"
#include "os/file_system.h"

namespace quillet::notes {

// The links of a run's latest group of commits that are written but not
// yet synced: the next group's sync, or the one at the end of the run,
// makes them durable.
struct UnsyncedLinks {
  bool notes = false;  // in NOTES2.DAT: a chain's last block
  bool indiv = false;  // in INDIV2.DAT: a first note's notes pointer
  // The links as they went out, in the run's order, all but the latest:
  // after a failed sync nothing says what reached the device, so they are
  // written again before the syncs of the put-back make them durable.
  std::vector<Link> earlier;
  // The latest commit as it was before, for as long as its link is not
  // durable: a failed sync at the end of the run puts it back.
  std::optional<CommitBefore> last;
  Link last_link;  // the latest commit's link as it went out
};

struct RunFiles {
  std::unique_ptr<os::File> indiv;  // INDIV2.DAT, opened afresh for each individual
  std::unique_ptr<os::File> notes;  // NOTES2.DAT, likewise
  UnsyncedLinks unsynced;
  ReservedTurns reserved;
};

}  // namespace quillet::notes

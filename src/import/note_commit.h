// The commit of one individual's append: the writes that the planner
// (append_plan.h) worked out go out in an order that leaves a consistent
// database after a failure, a killed process or a power loss at any point,
// with one sync per individual:
//   1. the new blocks above last_block, which nothing reaches yet, and the
//      header that reserves them;
//   2. one sync of NOTES2.DAT (and of INDIV2.DAT when the previous
//      individual's link is a notes pointer there not yet synced);
//   3. the link, not synced: the changed records of the existing chain,
//      the last block in one write of both halves when both change (the
//      write that makes the new text reachable), or for a first note the
//      notes pointer in INDIV2.DAT. The next individual's sync in 2, or
//      the sync at the end of the run, makes it durable.
// Why each sync is needed: docs/architecture.md, "Writing notes safely".
//
// A write or sync that fails is undone before the failure goes on to the
// trap: every record the commit changes is written back as it was read,
// the file is cut back to its old length, and both files are synced, so
// the individual holds exactly its old notes. The commit is kept until
// its link is durable, so that a failed sync at the end of the run puts
// the last individual back the same way. Only when an undo fails too is
// the failure a CommitUndoFailed. The terminal's signals are held back
// while the writes go out.
#pragma once

#include <cstdint>

#include "import/append_plan.h"
#include "paf/file_error.h"
#include "paf/file_system.h"
#include "paf/individual_file.h"
#include "paf/individual_record.h"
#include "paf/notes_file.h"
#include "state/program_state.h"
#include "state/step.h"

namespace quillet::import {

// A commit failed and so did its undo: the notes of `rin` may be damaged.
// It names the commit's own failure, not the undo's.
class CommitUndoFailed : public paf::FileError {
 public:
  CommitUndoFailed(const paf::FileError& failure, double rin)
      : paf::FileError(failure), rin_(rin) {}
  double rin() const { return rin_; }

 private:
  double rin_;
};

// Writes `plan` for `rin`, held in record `indiv_record` of INDIV2.DAT,
// whose record as read is `individual` (only its notes pointer changes,
// and only for a first note). `unsynced` says which links of the previous
// commit are not yet durable, and afterwards which of this one's are.
// Throws the failure after a successful undo, CommitUndoFailed after a
// failed one. REQUIRES: !plan.notes_full.
void commit(paf::NotesFile& notes, paf::IndividualFile& indiv, std::uint32_t indiv_record,
            paf::IndividualRecord individual, const AppendPlan& plan,
            state::UnsyncedLinks& unsynced, double rin);

// At the end of a run: syncs the files whose links are not yet durable,
// opening them into `files` when the engine has closed them. A failed sync
// puts the last commit back and throws (CommitUndoFailed when that fails).
void sync_unsynced(paf::FileSystem& fs, state::OpenFiles& files, const state::ProgramState& st);

}  // namespace quillet::import

// The commit of an individual's append: the writes that the planner
// (append_plan.h) worked out go out in an order that leaves a consistent
// database after a failure, a killed process or a power loss at any point.
// A run commits its individuals in groups: the first individual of a group
// also writes the new blocks of the individuals planned after it (the
// turns ahead) and the header, with one sync, and their own turns then
// write only their links, which wait unsynced for the next group's sync or
// the one at the run's end. The order, and why each sync is needed:
// docs/architecture.md, "Writing notes safely".
//
// A write or sync that fails is undone before the failure goes on: every
// record the commit changes is written back as it was read, the
// reservation of the turns not yet linked is taken back, and both files
// are synced, so the individual holds exactly its old notes and those done
// before it hold the text. The commit is kept until its link is durable,
// so that a failed sync at the end of the run puts the last individual
// back the same way. Only when an undo fails too is the failure a
// CommitUndoFailed. The terminal's signals are held back while the writes
// go out.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "notes/append_plan.h"
#include "notes/database.h"
#include "notes/rin.h"
#include "notes/run_files.h"
#include "os/file_error.h"
#include "os/file_system.h"
#include "paf/found_names.h"
#include "paf/individual_file.h"
#include "paf/individual_record.h"
#include "paf/notes_file.h"

namespace quillet::notes {

// A commit failed and so did its undo: the notes of `rin` may be damaged.
// It names the commit's own failure, not the undo's.
class CommitUndoFailed : public os::FileError {
 public:
  CommitUndoFailed(const os::FileError& failure, Rin rin) : os::FileError(failure), rin_(rin) {}
  Rin rin() const { return rin_; }

 private:
  Rin rin_;
};

// One individual's turn as the engine planned it.
struct PlannedTurn {
  Rin rin = 0;
  bool refused = false;  // a turn ahead whose notes are damaged: nothing to write
  std::uint32_t lines =
      0;  // the text lines the turn tells as read; past 704, the last is over the limit
  std::uint32_t indiv_record = 0;    // its record in INDIV2.DAT
  paf::IndividualRecord individual;  // as read; only its notes pointer changes
  AppendPlan plan;                   // REQUIRES: !plan.notes_full unless refused
  // The files as a run of one individual at a time would find them at
  // this turn: record 1 of NOTES2.DAT and the file's length.
  NoteRecord header_before{};
  std::uint64_t length_before = 0;
  std::uint64_t next_free_before = 0;  // the first block it may take
};

// Writes `now`'s plan, with the new blocks of the turns `ahead` (planned
// in order on the files as `now` leaves them) reserved beside its own;
// `reserved` is left holding those turns, and their plans in `ahead` are
// let go of. `unsynced` says which links of
// the previous commit are not yet durable, and afterwards which of this
// one's are. Throws the failure after a successful undo, CommitUndoFailed after a
// failed one.
// `before_writes`, when given, is called before the first write (the run's
// record of the commit); when it throws, nothing is written.
void commit(paf::NotesFile& notes, paf::IndividualFile& indiv, const PlannedTurn& now,
            std::span<PlannedTurn> ahead, UnsyncedLinks& unsynced, ReservedTurns& reserved,
            const std::function<void()>& before_writes = {});

// The turn of the first individual of `reserved`, whose blocks are
// durable: writes its link, which waits for its group's sync. With
// `keep_prefix` (a run that keeps no record of what it writes, which is
// what tells after a power loss who holds the text) the link before is
// synced first, as when individuals are written one at a time. Throws as
// commit does. REQUIRES: !reserved.empty(), and its first turn is not
// refused (a refused turn is passed over without a commit).
void commit_reserved(paf::NotesFile& notes, paf::IndividualFile& indiv, UnsyncedLinks& unsynced,
                     ReservedTurns& reserved, bool keep_prefix);

// Takes back the blocks of the turns still reserved, so that the files are
// as a run that wrote one individual at a time leaves them, and syncs.
void release_reserved(paf::NotesFile& notes, paf::IndividualFile& indiv, ReservedTurns& reserved);

// At the end of a run, or where it stops: syncs the files whose links are
// not yet durable and takes back what is still reserved, opening the files
// of `db` into `files` when the engine has closed them. A failed sync puts
// the last commit back and throws (CommitUndoFailed when that fails).
void sync_unsynced(os::FileSystem& fs, paf::FoundNames& names, RunFiles& files, const Database& db);

// After a failure that ends a run between two individuals: sync_unsynced,
// so that the files stand as a run that wrote one individual at a time
// leaves them. Should that fail too, the blocks stay reserved and
// unreached, which harms no notes (quillet check counts them); the
// failure to tell is the first one, so this one is not thrown.
void take_back_reserved(os::FileSystem& fs, paf::FoundNames& names, RunFiles& files,
                        const Database& db) noexcept;

}  // namespace quillet::notes

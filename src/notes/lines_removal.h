// Taking one run's lines out of an individual's notes, even when later
// runs appended after them: the plan of the writes, made in memory from
// what was read, that the engine's commit (note_commit.h) then writes in
// its safe order.
//
// The run's lines begin where its record says: at the start of a chain
// the run made (the notes pointer it set), or inside the block that was
// the chain's last before the run (the link it wrote). They must still be
// there as the run stored them; what follows them (later runs' lines)
// is kept byte for byte. The surviving tail goes into new blocks above
// `last_block` and one link switches to it: the block where the run's
// lines began, rewritten whole in one write as it was before the run with
// the tail's first bytes after its old text, or the notes pointer. The
// blocks that held the run's lines and the old tail are then reached by
// no chain: blocks are never handed out twice, so they stay as they are,
// below `last_block`, as blocks reserved and reached by no chain.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "notes/note_commit.h"
#include "notes/rin.h"
#include "paf/individual_file.h"
#include "paf/note_block.h"
#include "paf/notes_file.h"

namespace quillet::notes {

// Where a run's lines began in an individual's notes, from its record.
struct AdditionStart {
  // The run gave the individual its first note: the notes pointer was
  // `pointer_before` and became `first_block`.
  bool new_chain = false;
  std::uint16_t pointer_before = 0;
  std::uint16_t first_block = 0;
  // Else the run's link: `link_count` records (1 or 2) of NOTES2.DAT from
  // `link_record`, in the block that was the chain's last.
  std::uint32_t link_record = 0;
  std::uint32_t link_count = 1;
  // The first block the run could take for it: where its new blocks went,
  // which decides nothing of how its lines were stored but whether they
  // fitted.
  std::uint64_t next_free = 0;
};

// Whether records as they stood before the run (those of the link, from
// link_record on) are what the run's record says they were.
using BeforeCheck = std::function<bool(std::span<const paf::NoteRecord>)>;

struct Removal {
  enum class Outcome {
    planned,         // `turn` takes the lines out
    not_as_written,  // the run's lines are no longer there as it stored them
    emptied,         // the individual has no notes now
    tail_unsound,    // what follows them is no stored lines ending in a terminator
    notes_full,      // the tail would need a block above 65,535
  };
  Outcome outcome = Outcome::not_as_written;
  PlannedTurn turn;                  // planned: the writes, on the files as they are now
  std::vector<std::string> removed;  // the stored lines taken out ("" for an empty line)
  std::size_t kept_bytes = 0;        // the bytes of the later lines kept after them
};

// NOTES2.DAT as the removals planned before this one will leave it: its
// header and its length.
struct NotesAhead {
  paf::NoteRecord header{};
  std::uint64_t length = 0;
};
// What `turn` leaves of the notes file it was planned on.
NotesAhead notes_after(const PlannedTurn& turn);

// Plans taking out of the notes of `rin` the lines that one run added:
// `texts`, each as the planner took it, one per turn of the run on this
// individual in the run's order. They are looked for as the planner
// stored them where `start` says, on the chain as it was before the run
// (rebuilt from what is there now and checked by `before_matches`).
// With `ahead`, the new blocks go where the removals planned before it in
// its group leave the file (their writes not yet made). REQUIRES: the
// individual's chain is sound (the survey said so), and no removal
// planned ahead is of its RIN.
Removal plan_removal(paf::NotesFile& notes, paf::IndividualFile& indiv, Rin rin,
                     const AdditionStart& start, const BeforeCheck& before_matches,
                     std::span<const std::vector<std::string>> texts,
                     const std::optional<NotesAhead>& ahead = std::nullopt);

}  // namespace quillet::notes

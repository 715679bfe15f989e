// Finding where an individual's new text goes: the blocks of its chain
// with their first halves, and the last block's second half, as the
// planner needs them. A chain that cannot be extended safely is no chain.
#pragma once

#include <cstdint>
#include <optional>

#include "notes/append_plan.h"
#include "paf/notes_file.h"

namespace quillet::notes {

// The chain from block `notes_ref`, or nothing when it is damaged: a loop,
// a link past the end of the file, or a block at or above
// `next_free_block`, which the append would hand out a second time.
// REQUIRES: notes_ref != 0.
std::optional<ChainEnd> find_chain(paf::NotesFile& notes, std::uint16_t notes_ref,
                                   std::uint64_t next_free_block);

}  // namespace quillet::notes

// Where one individual's text goes: the rule that every turn keeps,
// whether the engine makes it (note_engine.h), plans it ahead for the
// individuals after the one at hand, or only plans it for a dry run.
#pragma once

#include <cstdint>
#include <optional>

#include "notes/append_plan.h"
#include "notes/database_gate.h"
#include "notes/rin.h"
#include "paf/notes_file.h"

namespace quillet::notes {

// The planner of the text of `rin`, whose notes pointer is `notes_ref`, on
// the files where the header is `header` and the next block to hand out
// `next_free`: a new chain for an individual without notes, else the end
// of its chain. Nothing when its notes are damaged: refused by the
// gate's survey, or a chain that does not end below `chain_limit` (a
// block at or above it is none of the chain's).
std::optional<AppendPlanner> turn_planner(paf::NotesFile& notes, const DatabaseGate& gate, Rin rin,
                                          std::uint16_t notes_ref, std::uint64_t next_free,
                                          const NoteRecord& header, std::uint64_t chain_limit);

}  // namespace quillet::notes

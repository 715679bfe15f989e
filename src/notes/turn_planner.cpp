/*
 * Asks the gate first, so a refused individual's chain is never walked, then picks a new chain or
 * the end of the existing one.
 */
#include "notes/turn_planner.h"

#include "notes/find_chain.h"

namespace quillet::notes {

std::optional<AppendPlanner> turn_planner(paf::NotesFile& notes, const DatabaseGate& gate, Rin rin,
                                          std::uint16_t notes_ref, std::uint64_t next_free,
                                          const NoteRecord& header, std::uint64_t chain_limit) {
  std::optional<AppendPlanner> planner;
  if (!gate.notes_writable(rin)) return planner;
  if (notes_ref == 0) {
    planner.emplace(next_free, header);
  } else if (const std::optional<ChainEnd> chain = find_chain(notes, notes_ref, chain_limit)) {
    planner.emplace(next_free, header, *chain);
  }
  // Still empty when find_chain gave no end, so a damaged chain gets no planner.
  return planner;
}

}  // namespace quillet::notes

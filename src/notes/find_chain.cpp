#include "notes/find_chain.h"

namespace quillet::notes {

std::optional<ChainEnd> find_chain(paf::NotesFile& notes, std::uint16_t notes_ref,
                                   std::uint64_t next_free_block) {
  const paf::ChainWalk walk = paf::walk_chain(notes, notes_ref);
  if (walk.damage != paf::ChainDamage::none) return std::nullopt;
  for (std::uint16_t block : walk.blocks) {
    if (block >= next_free_block) return std::nullopt;
  }
  ChainEnd chain;
  for (std::uint16_t block : walk.blocks) {
    chain.blocks.push_back({block, paf::read_note_record(notes, paf::block_record(block)).record});
  }
  chain.last_second =
      paf::read_note_record(notes, paf::block_record(walk.blocks.back()) + 1).record;
  return chain;
}

}  // namespace quillet::notes

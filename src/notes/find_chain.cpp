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
  // A last block whose text is empty (its end marker at the first text
  // character) continues the text of the block before it, whose last
  // byte tells whether a line is still open there.
  const paf::NoteRecord& last_first = chain.blocks.back().first;
  const bool empty_last = last_first[2] == 0 && last_first[3] == 0 && last_first[4] == 0;
  if (empty_last && walk.blocks.size() > 1) {
    const std::uint16_t before = walk.blocks[walk.blocks.size() - 2];
    chain.byte_before_last =
        paf::read_note_record(notes, paf::block_record(before) + 1).record.back();
  }
  return chain;
}

}  // namespace quillet::notes

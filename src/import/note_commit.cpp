// The commit's writes in their safe order, with the terminal's signals
// held back until the last of them is synced (see note_commit.h).
#include "import/note_commit.h"

#include "import/held_signals.h"

namespace quillet::import {

void commit(paf::NotesFile& notes, paf::IndividualFile& indiv, std::uint32_t indiv_record,
            paf::IndividualRecord individual, const AppendPlan& plan) {
  HeldSignals held;
  if (!plan.new_blocks.empty()) {
    paf::write_blocks(notes, plan.first_new_block, plan.new_blocks);
    notes.records.sync();
  }
  if (plan.header) {
    paf::write_note_record(notes, 1, *plan.header);
    notes.records.sync();
  }
  const auto& chain = plan.chain;
  const std::size_t singles = plan.last_block_whole ? chain.size() - 2 : chain.size();
  for (std::size_t i = 0; i < singles; ++i) {
    paf::write_note_record(notes, chain[i].record, chain[i].bytes);
  }
  if (plan.last_block_whole) {
    const auto block = static_cast<std::uint16_t>(paf::record_block(chain[singles].record));
    paf::write_block(notes, block, {chain[singles].bytes, chain[singles + 1].bytes});
  }
  if (!chain.empty()) notes.records.sync();
  if (plan.new_notes_ref) {
    individual.set_notes_ref(*plan.new_notes_ref);
    paf::write_individual_at(indiv, indiv_record, individual);
    indiv.records.sync();
  }
}

}  // namespace quillet::import

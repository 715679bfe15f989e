// The commit's writes in their safe order with one sync, their undo, and
// the sync at a run's end (see note_commit.h).
#include "import/note_commit.h"

#include <algorithm>
#include <vector>

#include "import/held_signals.h"

namespace quillet::import {
namespace {

// What the commit may change, as it was before: the bytes the new blocks
// overwrite inside the file (after a failed run, or behind last_block),
// the file's length, and the records of the plan as read.
struct Before {
  std::uint64_t notes_length = 0;
  std::uint64_t region_offset = 0;
  std::vector<std::uint8_t> region;  // the part of the new blocks inside the file
};

Before keep_before(paf::NotesFile& notes, const AppendPlan& plan) {
  Before b;
  b.notes_length = notes.records.length();
  if (plan.new_blocks.empty()) return b;
  b.region_offset = std::uint64_t{plan.first_new_block} * paf::kNoteBlockSize;
  const std::uint64_t end = b.region_offset + plan.new_blocks.size() * paf::kNoteBlockSize;
  if (b.region_offset >= b.notes_length) return b;
  // Whole records: the file may end in a part of one, which stays as is.
  const std::uint64_t inside = std::min(end, b.notes_length) - b.region_offset;
  b.region.resize(inside - inside % paf::kNoteRecordSize);
  if (!b.region.empty()) {
    notes.records.read(paf::block_record(plan.first_new_block), b.region);
  }
  return b;
}

void write_chain(paf::NotesFile& notes, const AppendPlan& plan, bool as_read) {
  const auto& chain = plan.chain;
  auto bytes = [&](const RecordWrite& w) -> const NoteRecord& {
    return as_read ? w.before : w.bytes;
  };
  const std::size_t singles = plan.last_block_whole ? chain.size() - 2 : chain.size();
  for (std::size_t i = 0; i < singles; ++i) {
    paf::write_note_record(notes, chain[i].record, bytes(chain[i]));
  }
  if (plan.last_block_whole) {
    const auto block = static_cast<std::uint16_t>(paf::record_block(chain[singles].record));
    paf::write_block(notes, block, {bytes(chain[singles]), bytes(chain[singles + 1])});
  }
}

// Puts back everything the commit may have changed, the links first, so
// that nothing reaches the new blocks before the header stops reserving
// them; each stage is synced before the next.
void undo(paf::NotesFile& notes, paf::IndividualFile& indiv, std::uint32_t indiv_record,
          const paf::IndividualRecord& individual, const AppendPlan& plan, const Before& before) {
  if (plan.new_notes_ref) {
    paf::write_individual_at(indiv, indiv_record, individual);
    indiv.records.sync();
  }
  write_chain(notes, plan, true);
  notes.records.sync();
  if (plan.header) paf::write_note_record(notes, 1, plan.header_before);
  if (!before.region.empty()) {
    notes.records.write(paf::block_record(plan.first_new_block), before.region);
  }
  if (notes.records.length() > before.notes_length) notes.records.truncate(before.notes_length);
  notes.records.sync();
}

}  // namespace

void commit(paf::NotesFile& notes, paf::IndividualFile& indiv, std::uint32_t indiv_record,
            paf::IndividualRecord individual, const AppendPlan& plan,
            state::UnsyncedLinks& unsynced, double rin) {
  HeldSignals held;
  const paf::IndividualRecord as_read = individual;
  const Before before = keep_before(notes, plan);
  try {
    if (!plan.new_blocks.empty()) {
      paf::write_blocks(notes, plan.first_new_block, plan.new_blocks);
    }
    if (plan.header) paf::write_note_record(notes, 1, *plan.header);
    // The one sync: the new blocks and the header are durable before the
    // link reaches them, and the previous individual's link before this
    // one's, so that the individuals holding the text stay a prefix of
    // the run.
    if (!plan.new_blocks.empty() || plan.header || unsynced.notes) notes.records.sync();
    if (unsynced.indiv) indiv.records.sync();
    unsynced = {};

    write_chain(notes, plan, false);
    if (!plan.chain.empty()) unsynced.notes = true;
    if (plan.new_notes_ref) {
      individual.set_notes_ref(*plan.new_notes_ref);
      paf::write_individual_at(indiv, indiv_record, individual);
      unsynced.indiv = true;
    }
  } catch (const paf::FileError& failure) {
    try {
      undo(notes, indiv, indiv_record, as_read, plan, before);
      unsynced = {};
    } catch (const paf::FileError&) {
      throw CommitUndoFailed(failure, rin);
    }
    throw;
  }
}

void sync_unsynced(paf::FileSystem& fs, state::OpenFiles& files, const state::ProgramState& st) {
  auto sync = [&](std::unique_ptr<paf::File>& slot, const std::string& path) {
    if (slot) {
      slot->sync();
      return;
    }
    auto file = files.found.open(fs, path, paf::OpenMode::read_write);
    file->sync();
    file->close();
  };
  if (files.unsynced.notes) sync(files.notes, st.data_dir + "notes2.dat");
  if (files.unsynced.indiv) sync(files.indiv, st.indiv_path);
  files.unsynced = {};
}

}  // namespace quillet::import

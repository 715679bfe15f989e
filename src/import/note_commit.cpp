// The commit's writes in their safe order with one sync, their undo, and
// the sync at a run's end (see note_commit.h).
#include "import/note_commit.h"

#include <algorithm>
#include <vector>

#include "import/held_signals.h"
#include "paf/data_files.h"

namespace quillet::import {
namespace {

// Everything the commit of `plan` may change, as it is now: the records of
// the plan as read, the bytes the new blocks overwrite inside the file
// (after a failed run, or behind last_block) and the file's length.
state::CommitBefore keep_before(paf::NotesFile& notes, std::uint32_t indiv_record,
                                const paf::IndividualRecord& individual, const AppendPlan& plan,
                                double rin) {
  state::CommitBefore b;
  b.rin = rin;
  b.notes_length = notes.records.length();
  if (plan.header) b.header = plan.header_before;
  for (const RecordWrite& w : plan.chain) b.records.emplace_back(w.record, w.before);
  b.last_block_whole = plan.last_block_whole;
  if (plan.new_notes_ref) b.individual.emplace(indiv_record, individual);
  if (plan.new_blocks.empty()) return b;
  b.region_record = paf::block_record(plan.first_new_block);
  const std::uint64_t offset = std::uint64_t{plan.first_new_block} * paf::kNoteBlockSize;
  const std::uint64_t end = offset + plan.new_blocks.size() * paf::kNoteBlockSize;
  if (offset >= b.notes_length) return b;
  // Whole records: the file may end in a part of one, which stays as is.
  const std::uint64_t inside = std::min(end, b.notes_length) - offset;
  b.region.resize(inside - inside % paf::kNoteRecordSize);
  if (!b.region.empty()) notes.records.read(b.region_record, b.region);
  return b;
}

// The link: the changed records of the chain, the last block in one write
// of both halves when both change.
template <class RecordAt>
void write_link(paf::NotesFile& notes, std::size_t count, bool last_block_whole,
                const RecordAt& bytes_of) {
  const std::size_t singles = last_block_whole ? count - 2 : count;
  for (std::size_t i = 0; i < singles; ++i) {
    paf::write_note_record(notes, bytes_of(i).first, bytes_of(i).second);
  }
  if (last_block_whole) {
    const auto block = static_cast<std::uint16_t>(paf::record_block(bytes_of(singles).first));
    paf::write_block(notes, block, {bytes_of(singles).second, bytes_of(singles + 1).second});
  }
}

// Puts back everything a commit may have changed, the links first, so
// that nothing reaches the new blocks before the header stops reserving
// them; each stage is synced before the next. Both files are synced, so
// that an earlier link still waiting for its sync gets it too.
void put_back(paf::NotesFile& notes, paf::IndividualFile& indiv, const state::CommitBefore& b) {
  if (b.individual) paf::write_individual_at(indiv, b.individual->first, b.individual->second);
  indiv.records.sync();
  write_link(
      notes, b.records.size(), b.last_block_whole,
      [&](std::size_t i) -> const std::pair<std::uint32_t, NoteRecord>& { return b.records[i]; });
  notes.records.sync();
  if (b.header) paf::write_note_record(notes, 1, *b.header);
  if (!b.region.empty()) notes.records.write(b.region_record, b.region);
  if (notes.records.length() > b.notes_length) notes.records.truncate(b.notes_length);
  notes.records.sync();
}

// After `failure`: puts the commit back, or says that it could not.
[[noreturn]] void undo_and_rethrow(paf::NotesFile& notes, paf::IndividualFile& indiv,
                                   const state::CommitBefore& b, const paf::FileError& failure) {
  try {
    put_back(notes, indiv, b);
  } catch (const paf::FileError&) {
    throw CommitUndoFailed(failure, b.rin);
  }
  throw;
}

}  // namespace

void commit(paf::NotesFile& notes, paf::IndividualFile& indiv, std::uint32_t indiv_record,
            paf::IndividualRecord individual, const AppendPlan& plan,
            state::UnsyncedLinks& unsynced, double rin) {
  HeldSignals held;
  state::CommitBefore before = keep_before(notes, indiv_record, individual, plan, rin);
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

    std::vector<std::pair<std::uint32_t, NoteRecord>> link;
    for (const RecordWrite& w : plan.chain) link.emplace_back(w.record, w.bytes);
    write_link(
        notes, link.size(), plan.last_block_whole,
        [&](std::size_t i) -> const std::pair<std::uint32_t, NoteRecord>& { return link[i]; });
    if (!plan.chain.empty()) unsynced.notes = true;
    if (plan.new_notes_ref) {
      individual.set_notes_ref(*plan.new_notes_ref);
      paf::write_individual_at(indiv, indiv_record, individual);
      unsynced.indiv = true;
    }
  } catch (const paf::FileError& failure) {
    // The previous individual's link, if it still waited, gets its sync
    // from the undo's.
    unsynced = {};
    undo_and_rethrow(notes, indiv, before, failure);
  }
  if (unsynced.notes || unsynced.indiv) unsynced.last = std::move(before);
}

void sync_unsynced(paf::FileSystem& fs, state::OpenFiles& files, const state::ProgramState& st) {
  if (!files.unsynced.notes && !files.unsynced.indiv) return;
  auto open = [&](std::unique_ptr<paf::File>& slot, const std::string& path) {
    if (!slot) slot = files.found.open(fs, path, paf::OpenMode::read_write);
  };
  open(files.notes, paf::data_file_paths(st.data_dir).notes);
  open(files.indiv, st.indiv_path);
  paf::NotesFile notes{paf::borrow_records(*files.notes, paf::kNoteRecordSize)};
  paf::IndividualFile indiv{paf::borrow_records(*files.indiv, paf::IndividualRecord::kSize)};
  const std::optional<state::CommitBefore> last = std::move(files.unsynced.last);
  const state::UnsyncedLinks pending = std::move(files.unsynced);
  files.unsynced = {};
  HeldSignals held;
  try {
    if (pending.notes) notes.records.sync();
    if (pending.indiv) indiv.records.sync();
  } catch (const paf::FileError& failure) {
    // The last individual's link may not be durable: it is put back, and
    // that individual holds its old notes.
    if (!last) throw;
    undo_and_rethrow(notes, indiv, *last, failure);
  }
}

}  // namespace quillet::import

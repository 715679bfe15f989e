// The commit's writes in their safe order with one sync per group, the
// turns reserved ahead, their undo, and the sync at a run's end (see
// note_commit.h).
#include "notes/note_commit.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "notes/held_signals.h"

namespace quillet::notes {
namespace {

using Records = std::vector<std::pair<std::uint32_t, NoteRecord>>;

// The bytes that blocks from `first_block` on, `count` of them, overwrite
// inside NOTES2.DAT as it is now, `length` bytes long: whole records only
// (the file may end in a part of one, which stays as is).
void keep_region(paf::NotesFile& notes, std::uint64_t first_block, std::size_t count,
                 std::uint64_t length, CommitBefore& b) {
  const std::uint64_t offset = first_block * paf::kNoteBlockSize;
  const std::uint64_t end = offset + count * paf::kNoteBlockSize;
  if (count == 0 || offset >= length) return;
  b.region_record = static_cast<std::uint32_t>(offset / paf::kNoteRecordSize + 1);
  const std::uint64_t inside = std::min(end, length) - offset;
  b.region.resize(inside - inside % paf::kNoteRecordSize);
  if (!b.region.empty()) notes.records.read(b.region_record, b.region);
}

// What the link of `turn` changes, as it was read.
void keep_link(const PlannedTurn& turn, CommitBefore& b) {
  b.rin = turn.rin;
  for (const RecordWrite& w : turn.plan.chain) b.link.records.emplace_back(w.record, w.before);
  b.link.last_block_whole = turn.plan.last_block_whole;
  if (turn.plan.new_notes_ref) b.link.individual.emplace(turn.indiv_record, turn.individual);
}

// The link's records of NOTES2.DAT, the last block in one write of both
// halves when both change.
void write_chain(paf::NotesFile& notes, const Link& link) {
  const Records& records = link.records;
  assert(!link.last_block_whole || records.size() >= 2);
  const std::size_t singles = link.last_block_whole ? records.size() - 2 : records.size();
  for (std::size_t i = 0; i < singles; ++i) {
    paf::write_note_record(notes, records[i].first, records[i].second);
  }
  if (link.last_block_whole) {
    const auto block = static_cast<std::uint16_t>(paf::record_block(records[singles].first));
    paf::write_block(notes, block, {records[singles].second, records[singles + 1].second});
  }
}

// A turn's link as it goes out: the chain's records, or the notes pointer.
Link link_of(const PlannedTurn& turn) {
  Link l;
  for (const RecordWrite& w : turn.plan.chain) l.records.emplace_back(w.record, w.bytes);
  l.last_block_whole = turn.plan.last_block_whole;
  if (turn.plan.new_notes_ref) {
    paf::IndividualRecord r = turn.individual;
    r.set_notes_ref(*turn.plan.new_notes_ref);
    l.individual.emplace(turn.indiv_record, r);
  }
  return l;
}

void write_link(paf::NotesFile& notes, paf::IndividualFile& indiv, const Link& link) {
  write_chain(notes, link);
  if (link.individual) {
    paf::write_individual_at(indiv, link.individual->first, link.individual->second);
  }
}

// Writes the link, not synced, and says where it waits for its sync.
void write_turn_link(paf::NotesFile& notes, paf::IndividualFile& indiv, const Link& link,
                     UnsyncedLinks& unsynced) {
  write_link(notes, indiv, link);
  if (!link.records.empty()) unsynced.notes = true;
  if (link.individual) unsynced.indiv = true;
}

// The commit just written waits for its link's sync with the others of
// its group.
void wait_for_sync(UnsyncedLinks& unsynced, CommitBefore before, Link link) {
  if (!unsynced.notes && !unsynced.indiv) return;
  if (unsynced.last) unsynced.earlier.push_back(std::move(unsynced.last_link));
  unsynced.last = std::move(before);
  unsynced.last_link = std::move(link);
}

// Every link of `pending`, the latest one too.
std::vector<Link> all_links(UnsyncedLinks& pending) {
  std::vector<Link> links = std::move(pending.earlier);
  if (pending.last) links.push_back(std::move(pending.last_link));
  return links;
}

// Makes the group's new blocks and header durable, and with them the
// links of the group before.
void sync_previous(paf::NotesFile& notes, paf::IndividualFile& indiv, UnsyncedLinks& unsynced,
                   bool notes_written) {
  if (notes_written || unsynced.notes) notes.records.sync();
  if (unsynced.indiv) indiv.records.sync();
  unsynced = {};
}

// Puts back everything a commit may have changed, the links first, so
// that nothing reaches the new blocks before the header stops reserving
// them; each stage is synced before the next. Both files are synced, so
// that an earlier link still waiting for its sync gets it too.
void put_back(paf::NotesFile& notes, paf::IndividualFile& indiv, const CommitBefore& b) {
  const Link& link = b.link;
  if (link.individual) {
    paf::write_individual_at(indiv, link.individual->first, link.individual->second);
  }
  indiv.records.sync();
  write_chain(notes, link);
  notes.records.sync();
  if (b.header) paf::write_note_record(notes, 1, *b.header);
  if (!b.region.empty()) notes.records.write(b.region_record, b.region);
  if (notes.records.length() > b.notes_length) notes.records.truncate(b.notes_length);
  notes.records.sync();
}

// After `failure`: puts the commit back, or says that it could not. The
// links `again` of individuals done before it, which a sync that failed
// may have left anywhere between written and lost, are written again
// first, so that the put-back's syncs make them durable: a failed sync is
// never taken for one that worked.
[[noreturn]] void undo_and_rethrow(paf::NotesFile& notes, paf::IndividualFile& indiv,
                                   const CommitBefore& b, const os::FileError& failure,
                                   const std::vector<Link>& again = {}) {
  try {
    for (const Link& link : again) write_link(notes, indiv, link);
    put_back(notes, indiv, b);
  } catch (const os::FileError&) {
    throw CommitUndoFailed(failure, b.rin);
  }
  throw;
}

// The first reserved turn's `before` with the reservation's bytes from its
// first block on: what putting it back, and all reserved after it, needs.
CommitBefore before_of(ReservedTurn& turn, const ReservedTurns& reserved) {
  CommitBefore b = std::move(turn.before);
  const std::uint64_t end = reserved.region_start + reserved.region.size();
  if (turn.region_offset < end) {
    const std::uint64_t from = turn.region_offset - reserved.region_start;
    b.region_record = static_cast<std::uint32_t>(turn.region_offset / paf::kNoteRecordSize + 1);
    b.region.assign(reserved.region.begin() + static_cast<std::ptrdiff_t>(from),
                    reserved.region.end());
  }
  return b;
}

// The new blocks of `now` and the turns `ahead`, which follow each other
// in the file, in writes of up to 64 KiB: a group's blocks are not copied
// whole a second time.
void write_new_blocks(paf::NotesFile& notes, const PlannedTurn& now,
                      std::span<const PlannedTurn> ahead) {
  constexpr std::size_t kMostBytes = 64 * 1024;
  std::vector<std::uint8_t> bytes;
  std::uint64_t first = 0;  // the first block in `bytes`
  auto flush = [&] {
    if (bytes.empty()) return;
    notes.records.write(paf::block_record(static_cast<std::uint16_t>(first)), bytes);
    bytes.clear();
  };
  for (std::size_t i = 0; i <= ahead.size(); ++i) {
    const PlannedTurn& t = i == 0 ? now : ahead[i - 1];
    if (t.refused) continue;
    for (std::size_t b = 0; b < t.plan.new_blocks.size(); ++b) {
      if (bytes.size() >= kMostBytes) flush();
      if (bytes.empty()) first = t.plan.first_new_block + b;
      const paf::NoteBlock& block = t.plan.new_blocks[b];
      bytes.insert(bytes.end(), block.first_half.begin(), block.first_half.end());
      bytes.insert(bytes.end(), block.second_half.begin(), block.second_half.end());
    }
  }
  flush();
}

// The turns ahead as their own turns will find them.
// Each planned turn's plan is let go of once its turn is reserved, so
// that a group is not held twice over.
void reserve(std::span<PlannedTurn> ahead, const std::optional<NoteRecord>& header,
             const CommitBefore& window, std::uint64_t window_start, ReservedTurns& reserved) {
  reserved.region_start = window_start;
  reserved.region = window.region;
  for (PlannedTurn& t : ahead) {
    ReservedTurn r;
    r.rin = t.rin;
    r.refused = t.refused;
    r.lines = t.lines;
    r.region_offset = t.next_free_before * paf::kNoteBlockSize;
    r.before.rin = t.rin;
    r.before.notes_length = t.length_before;
    if (header && *header != t.header_before) r.before.header = t.header_before;
    if (!t.refused) {
      r.link = link_of(t);
      keep_link(t, r.before);
    }
    reserved.turns.push_back(std::move(r));
    t.plan = {};
  }
}

}  // namespace

void commit(paf::NotesFile& notes, paf::IndividualFile& indiv, const PlannedTurn& now,
            std::span<PlannedTurn> ahead, UnsyncedLinks& unsynced, ReservedTurns& reserved,
            const std::function<void()>& before_writes) {
  HeldSignals held;
  reserved.clear();
  // The record of what this commit will write is durable before any of
  // it is written, so that a resume can tell after a crash what it did.
  if (before_writes) before_writes();

  // Every block of the group, one run of blocks from the first new one.
  std::uint64_t first_block = now.next_free_before;
  std::size_t block_count = 0;
  std::optional<NoteRecord> header;
  for (std::size_t i = 0; i <= ahead.size(); ++i) {
    const PlannedTurn& t = i == 0 ? now : ahead[i - 1];
    if (t.refused) continue;
    if (!t.plan.new_blocks.empty()) {
      if (block_count == 0) first_block = t.plan.first_new_block;
      assert(t.plan.first_new_block == first_block + block_count);
      block_count += t.plan.new_blocks.size();
    }
    if (t.plan.header) header = t.plan.header;
  }

  CommitBefore before;
  before.notes_length = notes.records.length();
  if (header) before.header = now.header_before;
  keep_link(now, before);
  keep_region(notes, first_block, block_count, before.notes_length, before);
  Link link = link_of(now);
  try {
    write_new_blocks(notes, now, ahead);
    if (header) paf::write_note_record(notes, 1, *header);
    // The group's one sync: its new blocks and the header are durable
    // before a link reaches them, and so are the links of the group
    // before, so that no more than one group's links wait at a time.
    sync_previous(notes, indiv, unsynced, block_count > 0 || header);
    write_turn_link(notes, indiv, link, unsynced);
  } catch (const os::FileError& failure) {
    // The links of the group before, if they still waited, get their
    // sync from the undo's.
    UnsyncedLinks previous = std::move(unsynced);
    unsynced = {};
    undo_and_rethrow(notes, indiv, before, failure, all_links(previous));
  }
  if (!ahead.empty()) reserve(ahead, header, before, first_block * paf::kNoteBlockSize, reserved);
  wait_for_sync(unsynced, std::move(before), std::move(link));
}

void commit_reserved(paf::NotesFile& notes, paf::IndividualFile& indiv, UnsyncedLinks& unsynced,
                     ReservedTurns& reserved, bool keep_prefix) {
  HeldSignals held;
  ReservedTurn turn = std::move(reserved.turns.front());
  reserved.turns.pop_front();
  assert(!turn.refused);
  CommitBefore before = before_of(turn, reserved);
  if (reserved.empty()) reserved.clear();
  try {
    // The blocks this link reaches were made durable with the group's.
    // With a record of the run the links of a group wait for one sync
    // together; without one, the link before is made durable first, so
    // that the individuals holding the text stay a prefix of the run.
    if (keep_prefix) sync_previous(notes, indiv, unsynced, false);
    write_turn_link(notes, indiv, turn.link, unsynced);
  } catch (const os::FileError& failure) {
    // The earlier links get their sync from the undo's, written again
    // first in case it was their sync that failed.
    UnsyncedLinks previous = std::move(unsynced);
    unsynced = {};
    reserved.clear();
    undo_and_rethrow(notes, indiv, before, failure, all_links(previous));
  }
  wait_for_sync(unsynced, std::move(before), std::move(turn.link));
}

void release_reserved(paf::NotesFile& notes, paf::IndividualFile& indiv, ReservedTurns& reserved) {
  if (reserved.empty()) return;
  CommitBefore b = before_of(reserved.turns.front(), reserved);
  b.link = {};
  reserved.clear();
  HeldSignals held;
  put_back(notes, indiv, b);
}

void sync_unsynced(os::FileSystem& fs, paf::FoundNames& names, RunFiles& files,
                   const Database& db) {
  if (!files.unsynced.notes && !files.unsynced.indiv && files.reserved.empty()) return;
  auto open = [&](std::unique_ptr<os::File>& slot, const std::string& path) {
    if (!slot) slot = names.open(fs, path, os::OpenMode::read_write);
  };
  open(files.notes, db.notes);
  open(files.indiv, db.indiv);
  paf::NotesFile notes{paf::borrow_records(*files.notes, paf::kNoteRecordSize)};
  paf::IndividualFile indiv{paf::borrow_records(*files.indiv, paf::IndividualRecord::kSize)};
  UnsyncedLinks pending = std::move(files.unsynced);
  files.unsynced = {};
  HeldSignals held;
  try {
    if (pending.notes) notes.records.sync();
    if (pending.indiv) indiv.records.sync();
  } catch (const os::FileError& failure) {
    // The last individual's link may not be durable: it is put back, with
    // whatever is still reserved after it, and that individual holds its
    // old notes; the links of the individuals done before it in its group
    // are written again and made durable by the put-back's syncs.
    files.reserved.clear();
    if (!pending.last) throw;
    undo_and_rethrow(notes, indiv, *pending.last, failure, pending.earlier);
  }
  release_reserved(notes, indiv, files.reserved);
}

void take_back_reserved(os::FileSystem& fs, paf::FoundNames& names, RunFiles& files,
                        const Database& db) noexcept {
  if (files.reserved.empty()) return;
  try {
    sync_unsynced(fs, names, files, db);
  } catch (const os::FileError&) {
    files.reserved.clear();
  }
}

}  // namespace quillet::notes

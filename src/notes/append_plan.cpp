// The planner: the stored stream built byte by byte, records filled and
// blocks added in memory exactly as appending in place would, then the
// changed records sorted into the groups the commit writes one by one.
#include "notes/append_plan.h"

#include <algorithm>
#include <cassert>

#include "paf/end_marker.h"

namespace quillet::notes {
namespace {

constexpr std::size_t kSplitAbove = 253;  // pending + line longer: split
constexpr std::size_t kFirstPiece = 80;   // characters kept in a split line's first piece
constexpr std::uint64_t kMaxBlock = 65535;
constexpr std::size_t kNoteRecordBytes = paf::kNoteRecordSize;

std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

NoteRecord record_from(std::string_view bytes) {
  NoteRecord r{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), r.size()), r.begin());
  return r;
}

}  // namespace

AppendPlanner::AppendPlanner(std::uint64_t next_free_block, const NoteRecord& header)
    : first_new_block_(next_free_block) {
  read_[1] = header;
  // A new chain: its first block is taken at once and given to the
  // individual; its first half starts with the new block's next_block.
  if (next_free_block > kMaxBlock) {
    full_ = true;
    return;
  }
  new_notes_ref_ = next_free_block;
  write_block_ = next_free_block;
  write_half_ = Half::first;
  next_free_block_ = next_free_block + 1;
  pending_.assign(2, '\0');
}

AppendPlanner::AppendPlanner(std::uint64_t next_free_block, const NoteRecord& header,
                             const ChainEnd& chain)
    : first_new_block_(next_free_block) {
  read_[1] = header;
  for (const auto& b : chain.blocks) {
    read_[first_half(b.block)] = b.first;
    chain_blocks_.push_back(b.block);
  }
  const std::uint64_t last = chain.blocks.back().block;
  read_[first_half(last) + 1] = chain.last_second;

  // The walk: every first half is cleared behind its end marker, and the
  // last block is linked to the block this run would add first.
  for (const auto& b : chain.blocks) {
    NoteRecord r = read(first_half(b.block));
    paf::trim_at_end_marker(r, paf::kFirstHalfTextStart);
    write(first_half(b.block), r);
  }
  set_next_block(last, next_free_block);

  // Resume where the stored text ends: in the second half when it holds
  // text, else in the first half, rewritten from its start. When the
  // first half holds the end marker the text ends there, whatever the
  // second half holds: those bytes are no notes (the note file check
  // never clears block 1), so the second half is cleared and the text
  // resumes in the first half, where it can be read.
  NoteRecord first_as_read = read_.at(first_half(last));
  NoteRecord second = read(first_half(last) + 1);
  paf::clear_behind_text_end(first_as_read, second, paf::find_text_end(first_as_read, second));
  write(first_half(last) + 1, second);
  const std::string s = as_text(paf::strip_trailing_zeros(second));
  if (!s.empty()) {
    pending_ = s + '\0';
    write_half_ = Half::second;
  } else {
    NoteRecord first = read(first_half(last));
    paf::trim_at_end_marker(first, paf::kFirstHalfTextStart);
    write(first_half(last), first);
    pending_ = as_text(paf::strip_trailing_zeros(first));
    // The link's high byte may have been stripped with the zeros, and so
    // may the whole link when it is 0 (block 65,536 kept to its low 16
    // bits): pending must hold both link bytes, or the first line's marker
    // would land in the link and be lost.
    const bool holds_text = pending_.size() > 2;
    if (pending_.size() < 2) pending_.resize(2, '\0');
    // The terminator of the line the stored text ends in. A block without
    // text ends where the block before it ended: after a terminator there
    // (or with no text at all), a second one would read as an empty
    // line's marker followed by the new first line's marker as a
    // character.
    if (holds_text || chain.byte_before_last != 0) pending_ += '\0';
    write_half_ = Half::first;
  }
  write_block_ = last;
  next_free_block_ = next_free_block;
}

std::uint32_t AppendPlanner::first_half(std::uint64_t block) {
  assert(block <= kMaxBlock);
  return paf::block_record(static_cast<std::uint16_t>(block));
}

const NoteRecord& AppendPlanner::read(std::uint32_t record) const {
  if (auto it = written_.find(record); it != written_.end()) return it->second;
  return read_.at(record);
}

void AppendPlanner::write(std::uint32_t record, const NoteRecord& bytes) {
  written_[record] = bytes;
}

void AppendPlanner::set_next_block(std::uint64_t block, std::uint64_t next) {
  // A link to a block above 65,535 keeps its low 16 bits, as a stored
  // number does; the plan is full before such a link could stay.
  NoteRecord r = read(first_half(block));
  paf::put_next_block(r, static_cast<std::uint16_t>(next & 0xffff));
  write(first_half(block), r);
}

void AppendPlanner::add_line(std::string_view printable) {
  if (full_ || finished_) return;
  if (printable.empty()) {
    next_marker_ = 0x01;
    return;
  }
  store(printable);
}

void AppendPlanner::store(std::string_view line) {
  while (!full_) {
    std::string_view carry;
    if (pending_.size() + line.size() > kSplitAbove && line.size() > kFirstPiece) {
      carry = line.substr(kFirstPiece);
      line = line.substr(0, kFirstPiece);
    }
    if (keep_stored_) stored_.push_back({next_marker_ == 0x01, std::string(line)});
    pending_ += static_cast<char>(next_marker_);
    pending_.append(line);
    pending_ += '\0';
    next_marker_ = 0x00;
    if (pending_.size() > kNoteRecordBytes) write_pending_head();
    if (carry.empty()) return;
    line = carry;
  }
}

void AppendPlanner::write_pending_head() {
  const NoteRecord r = record_from(pending_);
  pending_.erase(0, kNoteRecordBytes);
  write_record(r);
}

void AppendPlanner::write_record(const NoteRecord& bytes) {
  if (write_half_ == Half::first) {
    write(first_half(write_block_), bytes);
    write_half_ = Half::second;
    return;
  }
  write(first_half(write_block_) + 1, bytes);
  write_half_ = Half::first;
  if (finishing_) return;
  const std::uint64_t block = next_free_block_++;
  if (block > kMaxBlock) {
    full_ = true;
    return;
  }
  set_next_block(write_block_, block);
  pending_.insert(0, 2, '\0');
  write_block_ = block;
}

AppendPlan AppendPlanner::finish() {
  AppendPlan plan;
  finished_ = true;
  // More than a record left: its first 128 bytes go out as any full record
  // does, adding a block after a second half; the rest is the last record.
  if (!full_ && pending_.size() > kNoteRecordBytes) write_pending_head();
  if (!full_) {
    finishing_ = true;
    write_record(record_from(pending_));
    pending_.clear();
  }
  if (full_) {
    plan.notes_full = true;
    return plan;
  }

  // Close the chain: header, a zeroed second half behind a last first
  // half, and next_block 0 in the block that ends the chain.
  NoteRecord header = read(1);
  // The header's last_block is a whole number here (the planner is made
  // only under one); it moves up when the chain ends above it.
  const std::optional<std::uint64_t> next_free = paf::header_next_free_block(header);
  if (!next_free || write_block_ + 1 >= *next_free) {
    paf::put_last_block(header, static_cast<std::uint32_t>(write_block_));
    write(1, header);
  }
  if (write_half_ == Half::second) write(first_half(write_block_) + 1, NoteRecord{});
  set_next_block(write_block_, 0);

  if (new_notes_ref_) plan.new_notes_ref = static_cast<std::uint16_t>(*new_notes_ref_);
  // Computed wide: the first new block may be far above what a record
  // number holds.
  const std::uint64_t first_new = 2 * first_new_block_ + 1;
  for (const auto& [record, bytes] : written_) {
    if (record < first_new) continue;
    if (plan.new_blocks.empty())
      plan.first_new_block = static_cast<std::uint16_t>(paf::record_block(record));
    if (paf::is_first_half(record)) {
      plan.new_blocks.push_back({bytes, {}});
    } else {
      plan.new_blocks.back().second_half = bytes;
    }
  }
  plan.header_before = read_.at(1);
  if (written_.count(1) && written_.at(1) != read_.at(1)) plan.header = written_.at(1);
  auto add_if_changed = [&](std::uint32_t record) {
    auto it = written_.find(record);
    if (it != written_.end() && it->second != read_.at(record)) {
      plan.chain.push_back({record, it->second, read_.at(record)});
    }
  };
  for (std::uint16_t b : chain_blocks_) add_if_changed(first_half(b));
  if (!chain_blocks_.empty()) {
    const std::uint32_t last_first = first_half(chain_blocks_.back());
    const bool first_changed = !plan.chain.empty() && plan.chain.back().record == last_first;
    add_if_changed(last_first + 1);
    plan.last_block_whole = first_changed && plan.chain.back().record == last_first + 1;
  }
  return plan;
}

}  // namespace quillet::notes

#include "import/append_plan.h"

#include <algorithm>
#include <cstdio>

namespace quillet::import {
namespace {

constexpr std::size_t kSplitAbove = 253;  // pending + line longer: split
constexpr std::size_t kFirstPiece = 80;   // characters kept in a split line's first piece
constexpr std::uint64_t kMaxBlock = 65535;

// --- record helpers (to be replaced by the PAF layer's) ---
std::uint32_t block_record(std::uint64_t block) {
  return static_cast<std::uint32_t>(2 * block + 1);
}

std::size_t trim_at_end_marker(NoteRecord& r, std::size_t start) {
  for (std::size_t i = start - 1; i + 2 < r.size(); ++i) {
    if (r[i] == 0 && r[i + 1] == 0 && r[i + 2] == 0) {
      std::fill(r.begin() + static_cast<std::ptrdiff_t>(i), r.end(), std::uint8_t{0});
      return i + 1;
    }
  }
  return 0;
}

std::string strip_trailing_zeros(const NoteRecord& r) {
  std::size_t n = r.size();
  while (n > 0 && r[n - 1] == 0) --n;
  return std::string(reinterpret_cast<const char*>(r.data()), n);
}

std::uint64_t parse_last_block(const NoteRecord& header) {
  std::uint64_t n = 0;
  std::size_t i = 1;
  while (i < 11 && header[i] == ' ') ++i;
  while (i < 11 && header[i] >= '0' && header[i] <= '9') {
    n = n * 10 + (header[i] - '0');
    ++i;
  }
  return n;
}

void format_last_block(NoteRecord& header, std::uint64_t n) {
  char digits[24];
  const int len = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(n));
  for (std::size_t i = 0; i < 10; ++i) {
    header[1 + i] = i < static_cast<std::size_t>(len) ? static_cast<std::uint8_t>(digits[i]) : ' ';
  }
}
// --- end of record helpers ---

NoteRecord record_from(std::string_view bytes) {
  NoteRecord r{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), r.size()), r.begin());
  return r;
}

}  // namespace

std::string printable_only(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 32 && code <= 127) out.push_back(c);
  }
  return out;
}

AppendPlanner::AppendPlanner(const NoteRecord& header, std::uint64_t last_block)
    : last_block_(last_block) {
  read_[1] = header;
  // A new chain: its first block is taken at once and given to the
  // individual; its first half starts with the new block's next_block.
  if (last_block + 1 > kMaxBlock) {
    full_ = true;
    return;
  }
  new_notes_ref_ = last_block + 1;
  write_block_ = last_block + 1;
  write_half_ = Half::first;
  next_free_block_ = last_block + 2;
  pending_.assign(2, '\0');
}

AppendPlanner::AppendPlanner(const NoteRecord& header, std::uint64_t last_block,
                             const ChainEnd& chain)
    : last_block_(last_block) {
  read_[1] = header;
  for (const auto& b : chain.blocks) {
    read_[block_record(b.block)] = b.first;
    chain_blocks_.push_back(b.block);
  }
  const std::uint64_t last = chain.blocks.back().block;
  read_[block_record(last) + 1] = chain.last_second;

  // The walk: every first half is cleared behind its end marker, and the
  // last block is linked to the block this run would add first.
  for (const auto& b : chain.blocks) {
    NoteRecord r = read(block_record(b.block));
    trim_at_end_marker(r, 3);
    write(block_record(b.block), r);
  }
  set_next_block(last, last_block + 1);

  // Resume where the stored text ends: in the second half when it holds
  // text, else in the first half, rewritten from its start.
  NoteRecord second = read(block_record(last) + 1);
  trim_at_end_marker(second, 1);
  write(block_record(last) + 1, second);
  std::string s = strip_trailing_zeros(second);
  if (!s.empty()) {
    pending_ = s + '\0';
    write_half_ = Half::second;
  } else {
    NoteRecord first = read(block_record(last));
    trim_at_end_marker(first, 3);
    write(block_record(last), first);
    pending_ = strip_trailing_zeros(first) + '\0';
    // The link's high byte may have been stripped with the zeros.
    if (pending_.size() == 2) pending_ += '\0';
    write_half_ = Half::first;
  }
  write_block_ = last;
  next_free_block_ = last_block + 1;
}

const NoteRecord& AppendPlanner::read(std::uint32_t record) const {
  if (auto it = written_.find(record); it != written_.end()) return it->second;
  return read_.at(record);
}

void AppendPlanner::write(std::uint32_t record, const NoteRecord& bytes) {
  written_[record] = bytes;
}

void AppendPlanner::set_next_block(std::uint64_t block, std::uint64_t next) {
  NoteRecord r = read(block_record(block));
  r[0] = static_cast<std::uint8_t>(next & 0xff);
  r[1] = static_cast<std::uint8_t>((next >> 8) & 0xff);
  write(block_record(block), r);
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
    write(block_record(write_block_), bytes);
    write_half_ = Half::second;
    return;
  }
  write(block_record(write_block_) + 1, bytes);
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
  if (write_block_ >= parse_last_block(header)) {
    format_last_block(header, write_block_);
    write(1, header);
  }
  if (write_half_ == Half::second) write(block_record(write_block_) + 1, NoteRecord{});
  set_next_block(write_block_, 0);

  if (new_notes_ref_) plan.new_notes_ref = static_cast<std::uint16_t>(*new_notes_ref_);
  // Computed wide: last_block may be far above what a record number holds.
  const std::uint64_t first_new = 2 * (last_block_ + 1) + 1;
  for (const auto& [record, bytes] : written_) {
    if (record >= first_new) plan.new_blocks.push_back({record, bytes});
  }
  if (written_.count(1) && written_.at(1) != read_.at(1)) plan.header = written_.at(1);
  auto add_if_changed = [&](std::uint32_t record) {
    auto it = written_.find(record);
    if (it != written_.end() && it->second != read_.at(record)) {
      plan.chain.push_back({record, it->second});
    }
  };
  for (std::uint16_t b : chain_blocks_) add_if_changed(block_record(b));
  if (!chain_blocks_.empty()) add_if_changed(block_record(chain_blocks_.back()) + 1);
  return plan;
}

}  // namespace quillet::import

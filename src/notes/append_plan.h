// The pure half of the note engine: everything one individual's append
// will write, worked out in memory from what was read before anything is
// written. The engine commits the plan afterwards in an order that stays
// consistent at every point (see note_commit.h); the bytes that end up
// in the files are exactly those of appending line by line in place.
//
// The planner follows the stored stream byte for byte: each stored line is
// a marker (0x01 after one or more empty lines, else 0x00), its characters
// and a 0x00 terminator; records are filled 128 bytes at a time, first half
// then second half, and a block is added right after a second half while
// input goes on. Block numbers are unsigned 16-bit; a plan that would need
// block 65,536 or more is marked full and holds no writes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "paf/note_block.h"

namespace quillet::notes {

using paf::NoteBlock;
using paf::NoteRecord;

// The end of an existing chain as the engine found it: every block of the
// chain in order with its first half as read, and the last block's second
// half as read.
struct ChainBlock {
  std::uint16_t block = 0;
  NoteRecord first{};
};
struct ChainEnd {
  std::vector<ChainBlock> blocks;  // REQUIRES: not empty, no block twice
  NoteRecord last_second{};
  // The last byte of the text before the last block (of its predecessor's
  // second half), asked only when the last block holds no text: whether
  // the stored text ends inside a line. 0 for a chain of one block.
  std::uint8_t byte_before_last = 0;
};

struct RecordWrite {
  std::uint32_t record = 0;  // NOTES2.DAT record number, from 1
  NoteRecord bytes{};
  NoteRecord before{};  // the record as read, for the undo of a failed commit
};

struct AppendPlan {
  // Set when a block above 65,535 would be needed; nothing is to be written.
  bool notes_full = false;
  // For an individual without notes: the first block of its new chain.
  std::optional<std::uint16_t> new_notes_ref;
  // The blocks above last_block, both halves each, from first_new_block on.
  std::uint16_t first_new_block = 0;
  std::vector<NoteBlock> new_blocks;
  // The new header record, when its bytes change, and the header as read.
  std::optional<NoteRecord> header;
  NoteRecord header_before{};
  // The records of the existing chain whose bytes change, in chain order;
  // the last block's halves come last, first half before second.
  std::vector<RecordWrite> chain;
  // Set when both halves of the chain's last block change: they are the
  // last two entries of `chain` and go out as one write.
  bool last_block_whole = false;
};

// A line as the planner stored it: a piece of a split line is a line of
// its own; `after_empty` when its marker stands for empty lines before it.
struct StoredLine {
  bool after_empty = false;
  std::string text;
  bool operator==(const StoredLine&) const = default;
};

class AppendPlanner {
 public:
  // An individual without notes; `header` is record 1 of NOTES2.DAT and
  // `next_free_block` the first block to allocate after the last_block it
  // holds (paf::next_free_block; it may exceed 65,535).
  AppendPlanner(std::uint64_t next_free_block, const NoteRecord& header);
  // An individual whose chain ends as `chain` says. REQUIRES: every block
  // of the chain is below next_free_block.
  AppendPlanner(std::uint64_t next_free_block, const NoteRecord& header, const ChainEnd& chain);

  // One line of the text as clean_line leaves it (text_filter.h); an empty
  // one is an empty line.
  void add_line(std::string_view printable);
  // True once the plan needs a block number above 65,535; later lines are
  // ignored and the finished plan is full.
  bool full() const { return full_; }
  // The last record and the chain's close: header, zeroed second half,
  // next_block 0. Call once.
  AppendPlan finish();

  // From now on, keeps every line stored (for a preview of the run; the
  // engine does not ask, and keeps nothing).
  void keep_stored_lines() { keep_stored_ = true; }
  const std::vector<StoredLine>& stored_lines() const { return stored_; }

 private:
  enum class Half { first, second };

  const NoteRecord& read(std::uint32_t record) const;
  void write(std::uint32_t record, const NoteRecord& bytes);
  void store(std::string_view line);
  void write_record(const NoteRecord& bytes);
  void write_pending_head();
  void set_next_block(std::uint64_t block, std::uint64_t next);
  // REQUIRES: block <= 65535.
  static std::uint32_t first_half(std::uint64_t block);

  std::uint64_t first_new_block_;
  bool full_ = false;
  std::optional<std::uint64_t> new_notes_ref_;

  // What was read (header and chain records) and what the run has written,
  // by record number.
  std::map<std::uint32_t, NoteRecord> read_;
  std::map<std::uint32_t, NoteRecord> written_;
  std::vector<std::uint16_t> chain_blocks_;

  std::string pending_;
  std::uint64_t write_block_ = 0;
  Half write_half_ = Half::first;
  std::uint64_t next_free_block_ = 0;
  std::uint8_t next_marker_ = 0x01;
  bool finishing_ = false;
  bool finished_ = false;
  bool keep_stored_ = false;
  std::vector<StoredLine> stored_;
};

}  // namespace quillet::notes

#include "paf/notes_file.h"

#include <algorithm>

namespace quillet::paf {

NotesFile open_notes_file(os::FileSystem& fs, const std::string& notes_path) {
  return {RecordFile(open_found(fs, notes_path, os::OpenMode::read_write), kNoteRecordSize)};
}

RecordRead<NoteRecord> read_note_record(NotesFile& f, std::uint32_t record) {
  RecordRead<NoteRecord> r;
  r.past_end = f.records.read(record, r.record) < kNoteRecordSize;
  return r;
}

void write_note_record(NotesFile& f, std::uint32_t record, const NoteRecord& bytes) {
  f.records.write(record, bytes);
}

BlockRead read_block(NotesFile& f, std::uint16_t block) {
  // The array starts uninitialised, so the zero bytes promised past the end must come from
  // records.read.
  std::array<std::uint8_t, kNoteBlockSize> both;
  const std::size_t got = f.records.read(block_record(block), both);
  BlockRead r;
  std::copy_n(both.begin(), kNoteRecordSize, r.block.first_half.begin());
  std::copy_n(both.begin() + kNoteRecordSize, kNoteRecordSize, r.block.second_half.begin());
  r.second_past_end = got < kNoteBlockSize;
  return r;
}

void write_block(NotesFile& f, std::uint16_t block, const NoteBlock& bytes) {
  write_blocks(f, block, std::span(&bytes, 1));
}

void write_blocks(NotesFile& f, std::uint16_t first, std::span<const NoteBlock> blocks) {
  std::vector<std::uint8_t> all;
  all.reserve(blocks.size() * kNoteBlockSize);
  for (const NoteBlock& b : blocks) {
    all.insert(all.end(), b.first_half.begin(), b.first_half.end());
    all.insert(all.end(), b.second_half.begin(), b.second_half.end());
  }
  // The halves were joined in file order: two blocks from block 5 make 512 bytes starting at
  // record 11.
  f.records.write(block_record(first), all);
}

ChainWalk walk_chain(NotesFile& f, std::uint16_t first_block) {
  ChainWalk walk;
  if (first_block == 0) return walk;
  // Every block is visited at most once, so the walk ends after at most
  // as many steps as there are block numbers, whatever the links say. A
  // chain of a few blocks, nearly every one, is searched for a block
  // again; a longer one marks its blocks in a map of every block number,
  // which a reader of every chain would otherwise clear 8 KiB for each.
  constexpr std::size_t kFewBlocks = 32;
  std::vector<bool> seen;  // empty while the chain is short
  std::uint16_t block = first_block;
  for (;;) {
    const bool again =
        seen.empty() ? std::find(walk.blocks.begin(), walk.blocks.end(), block) != walk.blocks.end()
                     : static_cast<bool>(seen[block]);
    if (again) {
      walk.damage = ChainDamage::loop;
      walk.bad_link = block;
      return walk;
    }
    const auto first = read_note_record(f, block_record(block));
    if (first.past_end) {
      walk.damage = ChainDamage::past_end;
      walk.bad_link = block;
      return walk;
    }
    walk.blocks.push_back(block);
    if (!seen.empty()) {
      seen[block] = true;
    } else if (walk.blocks.size() == kFewBlocks) {
      seen.assign(65536, false);
      for (const std::uint16_t b : walk.blocks) seen[b] = true;
    }
    const std::uint16_t next = read_next_block(first.record);
    if (next == 0) return walk;
    block = next;
  }
}

}  // namespace quillet::paf

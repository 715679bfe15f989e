/*
 * Moves note records and 256-byte blocks between memory and NOTES2.DAT, finding each block through
 * block_record. Reading a text takes two passes: walk_chain collects the block numbers from the
 * links, then read_block fetches both halves of each. Single-block writes go through write_blocks.
 */
#include "paf/notes_file.h"

#include <algorithm>

namespace quillet::paf {

NotesFile open_notes_file(FileSystem& fs, const std::string& notes_path) {
  return {RecordFile(open_found(fs, notes_path, OpenMode::read_write), kNoteRecordSize)};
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
  // as many steps as there are block numbers, whatever the links say.
  std::vector<bool> seen(65536, false);
  std::uint16_t block = first_block;
  for (;;) {
    // Tested before the block is stored, so links 5, 9, 5 give blocks 5 and 9 with bad_link 5.
    if (seen[block]) {
      walk.damage = ChainDamage::loop;
      walk.bad_link = block;
      return walk;
    }
    // The link sits in the first half, so a block whose second half is cut off still counts as
    // sound here; read_block reports that.
    const auto first = read_note_record(f, block_record(block));
    if (first.past_end) {
      walk.damage = ChainDamage::past_end;
      walk.bad_link = block;
      return walk;
    }
    seen[block] = true;
    walk.blocks.push_back(block);
    const std::uint16_t next = read_next_block(first.record);
    if (next == 0) return walk;
    block = next;
  }
}

}  // namespace quillet::paf

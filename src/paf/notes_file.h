// Operations on the open NOTES2.DAT (128-byte records, read and write,
// never created). Layout and pure helpers: note_block.h.
//
// Every write here is one File::write_at, so a whole block (both halves)
// or a run of consecutive new blocks reaches the file in one call, which a
// killed process cannot cut in two. Reads go through the read-ahead window
// of RecordFile, so walking a long chain costs few reads.
//
// Links are not trusted: walk_chain stops at a link that leads past the
// end of the file or back into the chain and reports the damage, for the
// engine to refuse that individual. It can never take more steps than the
// file has blocks.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "os/file_system.h"
#include "paf/note_block.h"
#include "paf/record_file.h"

namespace quillet::paf {

struct NotesFile {
  RecordFile records;
};

// `notes_path` is the DOS-style path (data_dir + "notes2.dat"). A missing
// file throws FileError (open, ENOENT).
NotesFile open_notes_file(os::FileSystem& fs, const std::string& notes_path);

// One record; past the end it reads as zero bytes, reported.
RecordRead<NoteRecord> read_note_record(NotesFile& f, std::uint32_t record);
void write_note_record(NotesFile& f, std::uint32_t record, const NoteRecord& bytes);

struct BlockRead {
  NoteBlock block;               // zero bytes wherever the file ends
  bool second_past_end = false;  // the second half is not wholly inside the file
};
BlockRead read_block(NotesFile& f, std::uint16_t block);
// Both halves of block b in one write.
void write_block(NotesFile& f, std::uint16_t block, const NoteBlock& bytes);
// Blocks first, first + 1, ... in one write.
// REQUIRES: first + blocks.size() - 1 <= 65535.
void write_blocks(NotesFile& f, std::uint16_t first, std::span<const NoteBlock> blocks);

enum class ChainDamage {
  none,      // the chain ends at a block whose next_block is 0
  past_end,  // a block's first half lies (partly) beyond the end of the file
  loop,      // a link leads back to a block already in the chain
};

struct ChainWalk {
  std::vector<std::uint16_t> blocks;  // the sound blocks, in chain order
  ChainDamage damage = ChainDamage::none;
  std::uint16_t bad_link = 0;  // with damage: the block the link named
};

// Follows the chain from `first_block`; 0 gives an empty, sound chain.
ChainWalk walk_chain(NotesFile& f, std::uint16_t first_block);

}  // namespace quillet::paf

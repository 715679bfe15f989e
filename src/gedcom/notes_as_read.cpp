#include "gedcom/internal/notes_as_read.h"

#include <algorithm>
#include <span>

#include "paf/bytes.h"
#include "paf/end_marker.h"
#include "paf/note_block.h"

namespace quillet::gedcom {
namespace {

constexpr std::size_t kBlockNumbers = 65536;
constexpr std::size_t kRins = std::size_t{paf::kMostIndividuals} + 1;
// Blocks read where a read lands somewhere new, and the most at once:
// 4 KiB and 64 KiB.
constexpr std::uint32_t kFirstChunk = 16;
constexpr std::uint32_t kMostChunk = 256;

// Appends the text of one block up to where it ends, as the note reader
// takes it (paf/note_text.h); true when the text ends in this block.
// `second` is empty when the file does not hold the whole second half.
bool take_text(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second,
               std::vector<std::uint8_t>& stream) {
  const paf::TextEnd end = paf::find_text_end(first, second);
  const bool in_first = end.in == paf::TextEnd::In::first_half;
  const std::size_t first_to = in_first ? end.at : first.size();
  stream.insert(stream.end(), first.begin() + (paf::kFirstHalfTextStart - 1),
                first.begin() + static_cast<std::ptrdiff_t>(first_to));
  if (in_first) return true;
  const std::size_t second_to = end.in == paf::TextEnd::In::second_half ? end.at : second.size();
  stream.insert(stream.end(), second.begin() + (paf::kSecondHalfTextStart - 1),
                second.begin() + static_cast<std::ptrdiff_t>(second_to));
  return end.in == paf::TextEnd::In::second_half;
}

// The text of a chain as its blocks come, whole until it breaks: a block
// after the one where the text ended, or one without its second half
// before it ends.
struct ChainText {
  bool whole = true;
  bool ended = false;

  // `block`: the bytes of a block that the file holds, at least its first
  // half.
  void take(std::span<const std::uint8_t> block, std::vector<std::uint8_t>& stream) {
    if (!whole) return;
    if (ended) {
      whole = false;
      return;
    }
    const bool second_whole = block.size() == paf::kNoteBlockSize;
    ended = take_text(
        block.first(paf::kNoteRecordSize),
        second_whole ? block.subspan(paf::kNoteRecordSize) : std::span<const std::uint8_t>{},
        stream);
    if (!ended && !second_whole) whole = false;
  }
};

}  // namespace

NotesAsRead::NotesAsRead(paf::NotesFile& notes, paf::NotesSurvey& files,
                         const paf::NotesSurvey* taken)
    : notes_(notes),
      files_(files),
      taken_(taken),
      inside_(paf::blocks_inside(files.notes_length)),
      owner_(kBlockNumbers, 0),
      refused_(kRins, 0),
      handed_(kRins, 0),
      // Not zeroed: only the bytes read from the file are used.
      chunk_(std::make_unique_for_overwrite<std::uint8_t[]>(kMostChunk * paf::kNoteBlockSize)) {}

std::span<const std::uint8_t> NotesAsRead::block_bytes(std::uint16_t block) {
  if (chunk_blocks_ == 0 || block < chunk_first_ || block >= chunk_first_ + chunk_blocks_) {
    const bool carries_on = chunk_blocks_ != 0 && block == chunk_first_ + chunk_blocks_;
    const std::uint32_t wanted = carries_on ? std::min(2 * chunk_blocks_, kMostChunk) : kFirstChunk;
    chunk_first_ = block;
    chunk_blocks_ = std::min<std::uint32_t>(wanted, kBlockNumbers - block);
    chunk_inside_ = notes_.records.read(
        paf::block_record(block),
        std::span(chunk_.get(), std::size_t{chunk_blocks_} * paf::kNoteBlockSize));
  }
  const std::size_t from = std::size_t{block - chunk_first_} * paf::kNoteBlockSize;
  const std::size_t inside = chunk_inside_ > from ? chunk_inside_ - from : 0;
  return {chunk_.get() + from, std::min(inside, paf::kNoteBlockSize)};
}

void NotesAsRead::refuse(std::uint32_t rin) { refused_[rin] = 1; }

// The survey's claim of a block: a block of the same chain is a loop, one
// of an earlier chain damages both.
NotesAsRead::Step NotesAsRead::claim(std::uint32_t rin, std::uint16_t block) {
  const std::uint32_t owner = owner_[block];
  if (owner == rin) {
    refuse(rin);
    return Step::stop;
  }
  if (owner != 0) {
    refuse(rin);
    refuse(owner);
    if (handed_[owner] != 0 && taken_ == nullptr) too_late_ = true;
    return Step::stop;
  }
  owner_[block] = rin;
  return Step::on;
}

NotesAsRead::Notes NotesAsRead::read(std::uint32_t rin, std::uint16_t first,
                                     std::vector<std::uint8_t>& stream) {
  stream.clear();
  if (first == 0) return Notes::none;
  ++files_.with_notes;
  if (first >= inside_) {
    refuse(rin);
    return Notes::left_out;
  }
  files_.highest_named = std::max<std::uint32_t>(files_.highest_named, first);
  // The whole chain is walked, as the survey walks it, even where its
  // text already broke: its blocks are claimed all the same.
  ChainText text;
  std::uint16_t block = first;
  for (;;) {
    if (claim(rin, block) == Step::stop) {
      text.whole = false;
      break;
    }
    const std::span<const std::uint8_t> bytes = block_bytes(block);
    if (bytes.size() < paf::kNoteRecordSize) {
      // Shorter than it was measured: another program cut it, which the
      // stamps tell.
      text.whole = false;
      break;
    }
    text.take(bytes, stream);
    const std::uint16_t next = paf::get_u16(bytes, 0);
    if (next == 0) break;
    if (next >= inside_) {
      refuse(rin);
      text.whole = false;
      break;
    }
    files_.highest_named = std::max<std::uint32_t>(files_.highest_named, next);
    block = next;
  }
  if (too_late_) return Notes::too_late;
  if (!text.whole || refused_[rin] != 0 || (taken_ != nullptr && taken_->is_refused(rin))) {
    return Notes::left_out;
  }
  handed_[rin] = 1;
  return Notes::read;
}

}  // namespace quillet::gedcom

#include "gedcom/notes_as_read.h"

#include <algorithm>
#include <span>

#include "paf/end_marker.h"
#include "paf/note_block.h"

namespace quillet::gedcom {
namespace {

constexpr std::size_t kBlockNumbers = 65536;
constexpr std::size_t kRins = std::size_t{paf::kMostIndividuals} + 1;

// Appends the text of one block up to where it ends, as the note reader
// takes it (paf/note_text.h); true when the text ends in this block.
bool take_text(const paf::BlockRead& read, std::vector<std::uint8_t>& stream) {
  const paf::NoteRecord& first = read.block.first_half;
  const std::span<const std::uint8_t> second =
      read.second_past_end ? std::span<const std::uint8_t>{} : read.block.second_half;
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

}  // namespace

NotesAsRead::NotesAsRead(paf::NotesFile& notes, paf::NotesSurvey& files,
                         const paf::NotesSurvey* taken)
    : notes_(notes),
      files_(files),
      taken_(taken),
      inside_(paf::blocks_inside(files.notes_length)),
      owner_(kBlockNumbers, 0),
      refused_(kRins, 0),
      handed_(kRins, 0) {}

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
  bool whole = true;
  bool ended = false;
  std::uint16_t block = first;
  for (;;) {
    if (claim(rin, block) == Step::stop) {
      whole = false;
      break;
    }
    const paf::BlockRead read = paf::read_block(notes_, block);
    if (whole && ended) whole = false;  // the chain goes on after its text ended
    if (whole) {
      ended = take_text(read, stream);
      if (!ended && read.second_past_end) whole = false;
    }
    const std::uint16_t next = paf::read_next_block(read.block.first_half);
    if (next == 0) break;
    if (next >= inside_) {
      refuse(rin);
      whole = false;
      break;
    }
    files_.highest_named = std::max<std::uint32_t>(files_.highest_named, next);
    block = next;
  }
  if (too_late_) return Notes::too_late;
  if (!whole || refused_[rin] != 0 || (taken_ != nullptr && taken_->is_refused(rin))) {
    return Notes::left_out;
  }
  handed_[rin] = 1;
  return Notes::read;
}

}  // namespace quillet::gedcom

#include "paf/note_text.h"

#include <algorithm>
#include <vector>

namespace quillet::paf {
namespace {

// Appends the text area of `record` from 1-based character `start` up to
// its end marker; true when the marker was found (the text ends here).
bool take_text_area(const NoteRecord& record, int start, std::vector<std::uint8_t>& stream) {
  NoteRecord trimmed = record;
  const int q = trim_at_end_marker(trimmed, start);
  const auto from = trimmed.begin() + (start - 1);
  const auto to = q > 0 ? trimmed.begin() + (q - 1) : trimmed.end();
  stream.insert(stream.end(), from, to);
  return q > 0;
}

}  // namespace

std::vector<std::string> stream_lines(std::span<const std::uint8_t> stream) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < stream.size()) {
    const std::uint8_t marker = stream[i++];
    if (i >= stream.size()) break;
    if (marker == 0x01) lines.emplace_back();
    std::string line;
    while (i < stream.size() && stream[i] != 0) line.push_back(static_cast<char>(stream[i++]));
    ++i;  // the terminator
    lines.push_back(std::move(line));
  }
  return lines;
}

NoteText read_note_text(NotesFile& f, std::uint16_t first_block) {
  NoteText text;
  const ChainWalk walk = walk_chain(f, first_block);
  std::vector<std::uint8_t> stream;
  bool ended = false;
  for (std::size_t i = 0; i < walk.blocks.size(); ++i) {
    const std::uint16_t b = walk.blocks[i];
    if (ended) {
      text.damage = NoteBreak{NoteBreak::Kind::after_text_end, walk.blocks[i - 1], b};
      break;
    }
    const BlockRead read = read_block(f, b);
    ended = take_text_area(read.block.first_half, kFirstHalfTextStart, stream);
    if (ended) continue;
    if (read.second_past_end) {
      text.damage = NoteBreak{NoteBreak::Kind::second_half, b, b};
      break;
    }
    ended = take_text_area(read.block.second_half, kSecondHalfTextStart, stream);
  }
  if (!text.damage && walk.damage != ChainDamage::none) {
    const std::uint16_t from = walk.blocks.empty() ? 0 : walk.blocks.back();
    const auto kind =
        walk.damage == ChainDamage::loop ? NoteBreak::Kind::loop : NoteBreak::Kind::past_end;
    // A loop or a bad link behind the end of the text still breaks the
    // chain, but the text itself was whole.
    text.damage = NoteBreak{kind, from, walk.bad_link};
  }
  text.lines = stream_lines(stream);
  return text;
}

}  // namespace quillet::paf

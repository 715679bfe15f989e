#include "paf/note_text.h"

#include <algorithm>
#include <vector>

#include "paf/end_marker.h"

namespace quillet::paf {
namespace {

// Appends to `stream` the text of one block up to where it ends; true when
// the text ends in this block. `second` is empty when the file does not
// hold the block's second half.
bool take_block_text(const NoteRecord& first, std::span<const std::uint8_t> second,
                     std::vector<std::uint8_t>& stream) {
  const TextEnd end = find_text_end(first, second);
  const bool in_first = end.in == TextEnd::In::first_half;
  const auto first_to = in_first ? end.at : first.size();
  stream.insert(stream.end(), first.begin() + (kFirstHalfTextStart - 1),
                first.begin() + static_cast<std::ptrdiff_t>(first_to));
  if (in_first) return true;
  const auto second_to = end.in == TextEnd::In::second_half ? end.at : second.size();
  stream.insert(stream.end(), second.begin() + (kSecondHalfTextStart - 1),
                second.begin() + static_cast<std::ptrdiff_t>(second_to));
  return end.in == TextEnd::In::second_half;
}

}  // namespace

std::vector<std::string> stream_lines(std::span<const std::uint8_t> stream) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < stream.size()) {
    const std::uint8_t marker = stream[i++];
    if (i >= stream.size()) break;
    if (marker == 0x01) lines.emplace_back();
    // The line is made whole in one go: a character at a time costs a
    // listing or an export of a full NOTES2.DAT a fifth of its time.
    const auto from = stream.begin() + static_cast<std::ptrdiff_t>(i);
    const auto to = std::find(from, stream.end(), std::uint8_t{0});
    lines.emplace_back(from, to);
    i = static_cast<std::size_t>(to - stream.begin()) + 1;  // past the terminator
  }
  return lines;
}

void stream_line_views(std::span<const std::uint8_t> stream, std::vector<std::string_view>& lines) {
  lines.clear();
  const std::string_view text(reinterpret_cast<const char*>(stream.data()), stream.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char marker = text[i++];
    if (i >= text.size()) break;
    if (marker == 0x01) lines.emplace_back();
    const std::size_t end = std::min(text.find('\0', i), text.size());
    lines.push_back(text.substr(i, end - i));
    i = end + 1;  // past the terminator
  }
}

NoteText read_note_text(NotesFile& f, std::uint16_t first_block) {
  NoteText text;
  std::vector<std::uint8_t> stream;
  text.damage = read_note_stream(f, first_block, stream);
  text.lines = stream_lines(stream);
  return text;
}

std::optional<NoteBreak> read_note_stream(NotesFile& f, std::uint16_t first_block,
                                          std::vector<std::uint8_t>& stream) {
  stream.clear();
  const ChainWalk walk = walk_chain(f, first_block);
  bool ended = false;
  for (std::size_t i = 0; i < walk.blocks.size(); ++i) {
    const std::uint16_t b = walk.blocks[i];
    if (ended) return NoteBreak{NoteBreak::Kind::after_text_end, walk.blocks[i - 1], b};
    const BlockRead read = read_block(f, b);
    const std::span<const std::uint8_t> second =
        read.second_past_end ? std::span<const std::uint8_t>{} : read.block.second_half;
    ended = take_block_text(read.block.first_half, second, stream);
    if (!ended && read.second_past_end) return NoteBreak{NoteBreak::Kind::second_half, b, b};
  }
  if (walk.damage == ChainDamage::none) return std::nullopt;
  const std::uint16_t from = walk.blocks.empty() ? 0 : walk.blocks.back();
  const auto kind =
      walk.damage == ChainDamage::loop ? NoteBreak::Kind::loop : NoteBreak::Kind::past_end;
  // A loop or a bad link behind the end of the text still breaks the
  // chain, but the text itself was whole.
  return NoteBreak{kind, from, walk.bad_link};
}

}  // namespace quillet::paf

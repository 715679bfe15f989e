/*
 * Walks the UTF-8 text of a run line by line, tallies the characters outside ASCII that are
 * dropped or folded to plain letters, and words the tally as at most two lines. The counts take in
 * every occurrence, while the examples keep distinct characters in the order first met. A
 * CharacterLoss carries the result from counting to wording.
 */
#include "text/character_loss.h"

#include <algorithm>

#include "text/text_filter.h"
#include "unicode/utf8.h"

namespace quillet::text {
namespace {

template <typename List, typename Item>
void note(List& seen, bool& more, const Item& item) {
  // Searched before the size test, so a repeat of a listed character never sets `more`; an
  // eleventh distinct one does.
  if (std::find(seen.begin(), seen.end(), item) != seen.end()) return;
  if (seen.size() < kLossExamples) {
    seen.push_back(item);
  } else {
    more = true;
  }
}

void count_line(std::string_view line, CharacterLoss& loss) {
  for (std::size_t i = 0; i < line.size();) {
    if (static_cast<unsigned char>(line[i]) < 0x80) {
      ++i;
      continue;
    }
    const unicode::Utf8Char c = unicode::decode_utf8(line.substr(i));
    // A malformed byte decodes with length 0; stepping one byte keeps the loop from standing
    // still.
    const std::size_t length = c.length == 0 ? 1 : c.length;
    const std::string shown(line.substr(i, length));
    i += length;
    const char* ascii = c.length == 0 ? nullptr : fold_to_ascii(c.cp);
    if (ascii == nullptr) {
      ++loss.dropped;
      note(loss.dropped_seen, loss.dropped_more, shown);
    } else {
      ++loss.folded;
      note(loss.folded_seen, loss.folded_more, std::make_pair(shown, std::string(ascii)));
    }
  }
}

std::string characters(std::uint64_t n) {
  return std::to_string(n) + (n == 1 ? " character" : " characters");
}

}  // namespace

CharacterLoss character_loss(const RunText& text) {
  CharacterLoss loss;
  for (const RunText::Line& line : text.lines) count_line(line.text, loss);
  return loss;
}

std::vector<std::string> character_loss_lines(const CharacterLoss& loss, std::string_view will) {
  std::vector<std::string> lines;
  if (loss.dropped > 0) {
    std::string line =
        characters(loss.dropped) + " cannot be stored and " + std::string(will) + " left out:";
    for (const std::string& c : loss.dropped_seen) line += " " + c;
    if (loss.dropped_more) line += " ...";
    lines.push_back(line);
  }
  // Tested on its own, so a text with both losses gives two lines, dropped first.
  if (loss.folded > 0) {
    std::string line =
        characters(loss.folded) + " " + std::string(will) + " stored as plain letters:";
    for (const auto& [from, to] : loss.folded_seen) line += " " + from + "\u2192" + to;
    if (loss.folded_more) line += " ...";
    lines.push_back(line);
  }
  return lines;
}

}  // namespace quillet::text

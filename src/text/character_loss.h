// What a text loses on its way into the notes, which hold plain ASCII:
// the characters that cannot be stored at all (Иван, 张, €) and those stored
// as their plain letters (ë as e), so that the run and its preview can say
// so and no character goes without a word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/run_text.h"

namespace quillet::text {

struct CharacterLoss {
  // How many characters are left out, and the first few distinct ones
  // (UTF-8; a byte that is no UTF-8 as itself).
  std::uint64_t dropped = 0;
  std::vector<std::string> dropped_seen;
  bool dropped_more = false;  // more distinct ones than dropped_seen names
  // How many are stored as plain letters, and the first few distinct ones
  // with what they become.
  std::uint64_t folded = 0;
  std::vector<std::pair<std::string, std::string>> folded_seen;
  bool folded_more = false;
};

// The distinct characters each list names at most.
inline constexpr std::size_t kLossExamples = 10;

// What the lines of `text` lose when they are stored. Tabs and the layout
// bytes a line filter drops (form feed, the DOS end-of-file mark) are not
// characters of the text and are not counted.
CharacterLoss character_loss(const RunText& text);

// "4 characters cannot be stored and will be left out: И в н 张" and
// "2 characters will be stored as plain letters: ë→e é→e", with `will`
// for "will be" ("would be" for a preview); none when nothing is lost or
// folded.
std::vector<std::string> character_loss_lines(const CharacterLoss& loss, std::string_view will);

}  // namespace quillet::text

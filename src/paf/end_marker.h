// The end-marker rule, written once: where the text of a note block ends
// and which of its bytes lie behind that end. The decoder reads a chain's
// text up to it, the survey counts the records it would leave unclean,
// the note file check and the append planner clear what lies behind it;
// all of them ask here, so that they can never disagree.
//
// The rule: a record's text ends at the first three consecutive zero
// bytes that lie wholly inside its text area (searched from character 3 of
// a first half, character 1 of a second half; three zeros split over the
// two halves are no end). When the first half holds the end, the text of
// the block ends there and its whole second half lies behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "paf/zero_bytes.h"

namespace quillet::paf {

// 0-based offset of the first of three zero bytes in the record that
// `zeros` maps, searched from 1-based character `start`; zeros.size()
// when there is none. REQUIRES: start >= 1.
inline std::size_t end_marker_at(const ZeroMap& zeros, int start) {
  return zeros.three_zeros_from(static_cast<std::size_t>(start - 1));
}

// Where one block's text ends.
struct TextEnd {
  enum class In { first_half, second_half, neither };
  In in = In::neither;
  // 0-based offset of the end marker in the half named by `in`; the size
  // of a record for neither.
  std::size_t at = 0;
  // Bytes other than zero lie behind the end in each half: for the second
  // half, any at all when the text ended in the first.
  bool first_stray = false;
  bool second_stray = false;
};

// The end of the text of the block whose halves are `first` and `second`.
// `second` is empty when the block has no whole second half (the file
// ends inside it): nothing is found there and nothing of it is stray.
// REQUIRES: first.size() and second.size() at most 128.
TextEnd find_text_end(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second);

// Zeroes what lies behind `end` (as find_text_end found it for these two
// halves), leaving the rest as it is.
void clear_behind_text_end(std::span<std::uint8_t> first, std::span<std::uint8_t> second,
                           const TextEnd& end);

}  // namespace quillet::paf

/*
 * Tries the first half and then the second, and records the result in a form the clearing step
 * follows without searching again, so both calls must get the same halves with no change in
 * between.
 */
#include "paf/end_marker.h"

#include <algorithm>

#include "paf/note_block.h"

namespace quillet::paf {

TextEnd find_text_end(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second) {
  TextEnd end;
  const ZeroMap first_zeros(first);
  const std::size_t q = end_marker_at(first_zeros, kFirstHalfTextStart);
  if (q < first_zeros.size()) {
    end.in = TextEnd::In::first_half;
    end.at = q;
    end.first_stray = !first_zeros.zero_from(q);
    end.second_stray = !all_zero(second);
    return end;
  }
  // An empty second half maps to size 0, so the test below fails and the result is neither.
  const ZeroMap second_zeros(second);
  const std::size_t r = end_marker_at(second_zeros, kSecondHalfTextStart);
  if (r < second_zeros.size()) {
    end.in = TextEnd::In::second_half;
    end.at = r;
    end.second_stray = !second_zeros.zero_from(r);
    return end;
  }
  end.at = kNoteRecordSize;
  return end;
}

void clear_behind_text_end(std::span<std::uint8_t> first, std::span<std::uint8_t> second,
                           const TextEnd& end) {
  // Only what is stray is written: a pass over a clean file stores nothing.
  const auto from = static_cast<std::ptrdiff_t>(end.at);
  if (end.first_stray) std::fill(first.begin() + from, first.end(), std::uint8_t{0});
  if (!end.second_stray) return;
  // An end in the first half gives an offset into that half only. With the end at 40, the first
  // half is zeroed from 40 and the second from 0.
  const std::ptrdiff_t second_from = end.in == TextEnd::In::first_half ? 0 : from;
  std::fill(second.begin() + second_from, second.end(), std::uint8_t{0});
}

}  // namespace quillet::paf

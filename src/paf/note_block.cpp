/*
 * Edits and decodes note records purely in memory: callers pass and get 1-based characters while
 * the code works on 0-based offsets, and the header's block number goes from text to double to
 * checked integer.
 */
#include "paf/note_block.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "paf/decimal_text.h"
#include "paf/end_marker.h"
#include "paf/zero_bytes.h"

namespace quillet::paf {

int trim_at_end_marker(NoteRecord& record, int start) {
  const std::size_t q = end_marker_at(ZeroMap(record), start);
  if (q == record.size()) return 0;
  std::fill(record.begin() + static_cast<std::ptrdiff_t>(q), record.end(), std::uint8_t{0});
  // q is a 0-based offset, so a marker at offset 40 returns 41 and 0 stays free to mean not found.
  return static_cast<int>(q) + 1;
}

std::vector<std::uint8_t> strip_trailing_zeros(std::span<const std::uint8_t> bytes) {
  std::size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == 0) --n;
  return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)};
}

double parse_last_block(const NoteRecord& header) {
  return read_number(std::string_view(reinterpret_cast<const char*>(header.data()) + 1, 10));
}

void put_last_block(NoteRecord& header, std::uint32_t n) {
  const std::string digits = std::to_string(n);  // at most 10 digits
  for (std::size_t i = 0; i < 10; ++i) {
    header[1 + i] = static_cast<std::uint8_t>(i < digits.size() ? digits[i] : ' ');
  }
}

std::optional<std::uint64_t> next_free_block(double last_block) {
  if (!(last_block >= 0) || std::floor(last_block) != last_block) return std::nullopt;
  // Capping before the cast keeps a huge or infinite value inside the range of uint64_t, where
  // converting it would otherwise be undefined.
  constexpr double kFarAbove = 1099511627776.0;  // 2^40
  return static_cast<std::uint64_t>(std::min(last_block, kFarAbove)) + 1;
}

std::optional<std::uint64_t> header_next_free_block(const NoteRecord& header) {
  return next_free_block(parse_last_block(header));
}

}  // namespace quillet::paf

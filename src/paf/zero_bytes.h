// Word-at-a-time scans for zero bytes: where the end marker of a note
// record lies and whether a stretch is all zero. The note file check and
// the notes survey run them over every record of NOTES2.DAT, where a
// byte-at-a-time loop, or a memchr per zero (a stored line ends in two),
// costs more than the reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quillet::paf {

// 0-based index of the first of three consecutive zero bytes that lie
// wholly inside `bytes` and start at or after 0-based `from`;
// bytes.size() when there are none. Zeros before `from` are not looked
// at, so three zeros that begin at from - 1 are no find.
std::size_t find_three_zeros(std::span<const std::uint8_t> bytes, std::size_t from);

// Whether every byte is zero (true for none).
bool all_zero(std::span<const std::uint8_t> bytes);

// The zero bytes of one record of at most 128 bytes, found in one pass:
// where its end marker lies and whether it is zero from a byte on, with
// no second look at the bytes.
class ZeroMap {
 public:
  static constexpr std::size_t kMaxSize = 128;
  // REQUIRES: bytes.size() <= kMaxSize.
  explicit ZeroMap(std::span<const std::uint8_t> bytes);

  // As find_three_zeros over the record: size() when there are none.
  std::size_t three_zeros_from(std::size_t from) const;
  // Whether every byte from 0-based `from` on is zero (true from size() on).
  bool zero_from(std::size_t from) const;
  std::size_t size() const { return size_; }

 private:
  std::uint64_t low_ = 0;   // bit i: byte i is zero
  std::uint64_t high_ = 0;  // bit i: byte 64 + i is zero
  std::size_t size_ = 0;
};

}  // namespace quillet::paf

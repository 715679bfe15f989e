// Word-at-a-time scans for zero bytes: where the end marker of a note
// record lies and whether a stretch is all zero. The note file check and
// the notes survey run them over every record of NOTES2.DAT, where a
// byte-at-a-time loop, or a memchr per zero (a stored line ends in two),
// costs more than the reads.
#pragma once

#include <bit>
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
  std::size_t three_zeros_from(std::size_t from) const {
    // Bit i: bytes i, i + 1 and i + 2 are zero. Bytes past the end have
    // no bit, so three zeros found lie wholly inside.
    const std::uint64_t low_starts =
        low_ & ((low_ >> 1) | (high_ << 63)) & ((low_ >> 2) | (high_ << 62)) & bits_from(from);
    if (low_starts != 0) return static_cast<std::size_t>(std::countr_zero(low_starts));
    const std::uint64_t high_starts =
        high_ & (high_ >> 1) & (high_ >> 2) & bits_from(from < 64 ? 0 : from - 64);
    if (high_starts != 0) return 64 + static_cast<std::size_t>(std::countr_zero(high_starts));
    return size_;
  }

  // Whether every byte from 0-based `from` on is zero (true from size() on).
  bool zero_from(std::size_t from) const {
    const std::uint64_t low_inside = size_ >= 64 ? ~std::uint64_t{0} : ~bits_from(size_);
    const std::uint64_t high_inside =
        size_ >= 128 ? ~std::uint64_t{0} : ~bits_from(size_ < 64 ? 0 : size_ - 64);
    const std::uint64_t low_set = ~low_ & low_inside & bits_from(from);
    const std::uint64_t high_set = ~high_ & high_inside & bits_from(from < 64 ? 0 : from - 64);
    return (low_set | high_set) == 0;
  }

  std::size_t size() const { return size_; }

 private:
  // Bits from `from` on (none from 64 on).
  static std::uint64_t bits_from(std::size_t from) {
    return from >= 64 ? 0 : ~std::uint64_t{0} << from;
  }

  std::uint64_t low_ = 0;   // bit i: byte i is zero
  std::uint64_t high_ = 0;  // bit i: byte 64 + i is zero
  std::size_t size_ = 0;
};

}  // namespace quillet::paf

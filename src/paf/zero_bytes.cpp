#include "paf/zero_bytes.h"

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quillet::paf {
namespace {

constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;

// The 8 bytes from p as one word, byte k in bits 8k to 8k + 7 whatever the
// machine's byte order.
std::uint64_t load_word(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// Bit k set when byte k of `w` is zero. Exact, with no borrow from one
// byte into the next: the top bit of each byte of `high` is set when the
// byte is not zero.
std::uint32_t zero_bits(std::uint64_t w) {
  const std::uint64_t high = ((w & kLow7) + kLow7) | w;
  const std::uint64_t zeros = (~high >> 7) & 0x0101010101010101ULL;  // bit 8k
  // Moves bit 8k to bit 56 + k; the eight products land on distinct bits.
  return static_cast<std::uint32_t>((zeros * 0x0102040810204080ULL) >> 56);
}

// Bit i set when p[i] is zero, for i < n. REQUIRES: n <= 64.
std::uint64_t zero_mask(const std::uint8_t* p, std::size_t n) {
  std::uint64_t m = 0;
  std::size_t i = 0;
#ifdef __SSE2__
  // Sixteen bytes a step where the machine has it.
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
    m |= std::uint64_t{bits} << i;
  }
#endif
  for (; i + 8 <= n; i += 8) m |= std::uint64_t{zero_bits(load_word(p + i))} << i;
  for (; i < n; ++i) m |= std::uint64_t{p[i] == 0} << i;
  return m;
}

// Bits from `from` on (none from 64 on).
std::uint64_t bits_from(std::size_t from) { return from >= 64 ? 0 : ~std::uint64_t{0} << from; }

}  // namespace

ZeroMap::ZeroMap(std::span<const std::uint8_t> bytes) : size_(bytes.size()) {
  low_ = zero_mask(bytes.data(), std::min<std::size_t>(size_, 64));
  if (size_ > 64) high_ = zero_mask(bytes.data() + 64, size_ - 64);
}

std::size_t ZeroMap::three_zeros_from(std::size_t from) const {
  // Bit i of `starts`: bytes i, i + 1 and i + 2 are zero. Bytes past the
  // end have no bit, so three zeros found lie wholly inside.
  const std::uint64_t low_starts =
      low_ & ((low_ >> 1) | (high_ << 63)) & ((low_ >> 2) | (high_ << 62)) & bits_from(from);
  if (low_starts != 0) return static_cast<std::size_t>(std::countr_zero(low_starts));
  const std::uint64_t high_starts =
      high_ & (high_ >> 1) & (high_ >> 2) & bits_from(from < 64 ? 0 : from - 64);
  if (high_starts != 0) return 64 + static_cast<std::size_t>(std::countr_zero(high_starts));
  return size_;
}

bool ZeroMap::zero_from(std::size_t from) const {
  const std::uint64_t low_inside = size_ >= 64 ? ~std::uint64_t{0} : ~bits_from(size_);
  const std::uint64_t high_inside =
      size_ >= 128 ? ~std::uint64_t{0} : ~bits_from(size_ < 64 ? 0 : size_ - 64);
  const std::uint64_t low_set = ~low_ & low_inside & bits_from(from);
  const std::uint64_t high_set = ~high_ & high_inside & bits_from(from < 64 ? 0 : from - 64);
  return (low_set | high_set) == 0;
}

std::size_t find_three_zeros(std::span<const std::uint8_t> bytes, std::size_t from) {
  const std::size_t size = bytes.size();
  if (size <= ZeroMap::kMaxSize) return ZeroMap(bytes).three_zeros_from(from);
  // Longer stretches in windows of 128 bytes, each starting 126 on from
  // the last: three zeros that start in the last two bytes of a window
  // are whole in the next.
  for (std::size_t at = from; at + 3 <= size; at += ZeroMap::kMaxSize - 2) {
    const ZeroMap window(bytes.subspan(at, std::min(ZeroMap::kMaxSize, size - at)));
    const std::size_t q = window.three_zeros_from(0);
    if (q < window.size()) return at + q;
  }
  return size;
}

bool all_zero(std::span<const std::uint8_t> bytes) {
  // No early exit: the loop stays one the compiler can vectorise, and
  // the stretches it is given are short.
  std::uint8_t any = 0;
  for (const std::uint8_t b : bytes) any |= b;
  return any == 0;
}

}  // namespace quillet::paf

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

// Bit i set when p[i] is zero, for the 64 bytes from p: straight-line
// code, as a whole note record takes two of these.
std::uint64_t zero_mask_64(const std::uint8_t* p) {
  std::uint64_t m = 0;
#ifdef __SSE2__
  // Sixteen bytes a step where the machine has it.
  const __m128i zero = _mm_setzero_si128();
  for (std::size_t i = 0; i < 64; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
    m |= std::uint64_t{bits} << i;
  }
#else
  for (std::size_t i = 0; i < 64; i += 8) m |= std::uint64_t{zero_bits(load_word(p + i))} << i;
#endif
  return m;
}

// Bit i set when p[i] is zero, for i < n. REQUIRES: n <= 64.
std::uint64_t zero_mask(const std::uint8_t* p, std::size_t n) {
  std::uint64_t m = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) m |= std::uint64_t{zero_bits(load_word(p + i))} << i;
  for (; i < n; ++i) m |= std::uint64_t{p[i] == 0} << i;
  return m;
}

}  // namespace

ZeroMap::ZeroMap(std::span<const std::uint8_t> bytes) : size_(bytes.size()) {
  if (size_ == kMaxSize) {  // a whole note record
    low_ = zero_mask_64(bytes.data());
    high_ = zero_mask_64(bytes.data() + 64);
    return;
  }
  low_ = zero_mask(bytes.data(), std::min<std::size_t>(size_, 64));
  if (size_ > 64) high_ = zero_mask(bytes.data() + 64, size_ - 64);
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
  // Sixteen bytes a step, stopping at the first that are not all zero: a
  // record to clean has its stray bytes right at the start.
  const std::uint8_t* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    if ((load_word(p + i) | load_word(p + i + 8)) != 0) return false;
  }
  std::uint8_t any = 0;
  for (; i < n; ++i) any |= p[i];
  return any == 0;
}

}  // namespace quillet::paf

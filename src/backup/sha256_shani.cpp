// The SHA-256 block function on the x86 SHA extensions. SHA256RNDS2 does
// two rounds on the state split as (A,B,E,F) and (C,D,G,H); SHA256MSG1 and
// SHA256MSG2 give the next four words of the message schedule. Only the
// functions here are compiled for those instructions, and they are called
// only once the processor has been seen to have them (sha256.cpp), so the
// rest of the program runs on any x86-64.
#include "backup/sha256_blocks.h"

#if defined(__x86_64__)

#include <immintrin.h>

#define QUILLET_SHANI __attribute__((target("sha,sse4.1,ssse3")))

namespace quillet::backup {
namespace {

// Four rounds from the four schedule words w (lowest lane first): two with
// the low half, two with the high half. After two rounds the old (A,B,E,F)
// is the new (C,D,G,H), so the two halves of the state swap roles.
QUILLET_SHANI inline void four_rounds(__m128i& abef, __m128i& cdgh, __m128i w, int first) {
  const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kSha256Round[first]));
  const __m128i wk = _mm_add_epi32(w, k);
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(wk, 0x0e));
}

// W[t..t+3] from W[t-16..t-1], given as four groups of four words.
QUILLET_SHANI inline __m128i next_words(__m128i w16, __m128i w12, __m128i w8, __m128i w4) {
  // W[t-16+j] + s0(W[t-15+j]), then + W[t-7+j], then + s1(W[t-2+j]).
  __m128i sum = _mm_sha256msg1_epu32(w16, w12);
  sum = _mm_add_epi32(sum, _mm_alignr_epi8(w4, w8, 4));
  return _mm_sha256msg2_epu32(sum, w4);
}

}  // namespace

QUILLET_SHANI void sha256_blocks_shani(std::uint32_t* state, const std::uint8_t* data,
                                       std::size_t count) {
  // The message is big-endian words; the lanes are little-endian.
  const __m128i byte_swap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);

  // The instructions want the state as (A,B,E,F) and (C,D,G,H), A in the
  // highest lane; the comments list lanes lowest first.
  const __m128i abcd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  const __m128i efgh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  const __m128i badc = _mm_shuffle_epi32(abcd, 0xb1);  // lanes b a d c, lowest first
  const __m128i hgfe = _mm_shuffle_epi32(efgh, 0x1b);  // lanes h g f e, lowest first
  __m128i abef = _mm_alignr_epi8(badc, hgfe, 8);       // f e b a
  __m128i cdgh = _mm_blend_epi16(hgfe, badc, 0xf0);    // h g d c

  for (; count > 0; --count, data += 64) {
    const __m128i abef_before = abef;
    const __m128i cdgh_before = cdgh;
    const auto* in = reinterpret_cast<const __m128i*>(data);
    __m128i w0 = _mm_shuffle_epi8(_mm_loadu_si128(in), byte_swap);
    __m128i w1 = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), byte_swap);
    __m128i w2 = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), byte_swap);
    __m128i w3 = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), byte_swap);
    four_rounds(abef, cdgh, w0, 0);
    four_rounds(abef, cdgh, w1, 4);
    four_rounds(abef, cdgh, w2, 8);
    four_rounds(abef, cdgh, w3, 12);
    for (int round = 16; round < 64; round += 16) {
      w0 = next_words(w0, w1, w2, w3);
      four_rounds(abef, cdgh, w0, round);
      w1 = next_words(w1, w2, w3, w0);
      four_rounds(abef, cdgh, w1, round + 4);
      w2 = next_words(w2, w3, w0, w1);
      four_rounds(abef, cdgh, w2, round + 8);
      w3 = next_words(w3, w0, w1, w2);
      four_rounds(abef, cdgh, w3, round + 12);
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }

  const __m128i abef_swapped = _mm_shuffle_epi32(abef, 0x1b);  // a b e f, lowest first
  const __m128i cdgh_swapped = _mm_shuffle_epi32(cdgh, 0xb1);  // g h c d, lowest first
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state),
                   _mm_blend_epi16(abef_swapped, cdgh_swapped, 0xf0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4),
                   _mm_alignr_epi8(cdgh_swapped, abef_swapped, 8));
}

}  // namespace quillet::backup

#endif

// SHA-256 over a stream of bytes: the buffering of partial blocks, the
// padding, the portable block function and the choice of block function.
#include "backup/sha256.h"

#include <atomic>
#include <cstring>

#include "backup/sha256_blocks.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace quillet::backup {
namespace {

// Input reaches the eight state words 64 bytes at a time, through a block function that the
// constructor picks and the object then keeps. What does not fill a block waits in buffer_ until
// later input or the padding completes it. finish feeds its padding through update, so the last
// blocks take the same path as the rest, and then writes out the state. Forcing the portable
// function therefore affects only objects made afterwards.
constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

#if defined(__x86_64__)
bool processor_has_sha_extensions() {
  // CPUID leaf 7, EBX bit 29 is SHA; asked directly because not every
  // compiler knows "sha" as a __builtin_cpu_supports feature. The rounds
  // also use SSSE3 and SSE4.1 shuffles.
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Zero means the processor has no leaf 7, so the registers hold no answer to test.
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ebx >> 29 & 1) != 0 && __builtin_cpu_supports("sse4.1") &&
         __builtin_cpu_supports("ssse3");
}
#endif

// The best block function for this processor, found once per process.
Sha256Blocks best_blocks() {
  static const Sha256Blocks best = [] {
#if defined(__x86_64__)
    if (processor_has_sha_extensions()) return &sha256_blocks_shani;
#endif
    return &sha256_blocks_portable;
  }();
  return best;
}

std::atomic<bool> g_force_portable{false};

}  // namespace

void sha256_blocks_portable(std::uint32_t* state, const std::uint8_t* data, std::size_t count) {
  for (; count > 0; --count, data += 64) {
    std::array<std::uint32_t, 64> w;
    for (int i = 0; i < 16; ++i) {
      // Widening each byte before the shift keeps a high first byte out of an int's sign bit.
      // Bytes 61 62 63 80 (hex) give 0x61626380.
      w[i] = std::uint32_t{data[4 * i]} << 24 | std::uint32_t{data[4 * i + 1]} << 16 |
             std::uint32_t{data[4 * i + 2]} << 8 | std::uint32_t{data[4 * i + 3]};
    }
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
      const std::uint32_t ch = (e & f) ^ (~e & g);
      const std::uint32_t t1 = h + s1 + ch + kSha256Round[i] + w[i];
      const std::uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
      const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
      const std::uint32_t t2 = s0 + maj;
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

// Tells what the processor offers; g_force_portable does not change the answer.
bool sha256_fast_path_available() { return best_blocks() != &sha256_blocks_portable; }

void sha256_force_portable_for_tests(bool on) { g_force_portable.store(on); }

Sha256::Sha256()
    : blocks_(g_force_portable.load() ? &sha256_blocks_portable : best_blocks()),
      state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::update(std::span<const std::uint8_t> bytes) {
  total_ += bytes.size();
  std::size_t i = 0;
  if (buffered_ > 0) {
    const std::size_t take = std::min(bytes.size(), buffer_.size() - buffered_);
    std::memcpy(buffer_.data() + buffered_, bytes.data(), take);
    buffered_ += take;
    i = take;
    // The block is still short. Going on would set buffered_ to zero below and lose the bytes
    // held.
    if (buffered_ < buffer_.size()) return;
    blocks_(state_.data(), buffer_.data(), 1);
    buffered_ = 0;
  }
  // All the whole blocks in one call, so the fast path runs unbroken.
  const std::size_t whole = (bytes.size() - i) / 64;
  blocks_(state_.data(), bytes.data() + i, whole);
  i += whole * 64;
  // Fewer than 64 bytes are left, so they fit, and buffered_ is below 64 whenever update returns.
  std::memcpy(buffer_.data(), bytes.data() + i, bytes.size() - i);
  buffered_ = bytes.size() - i;
}

Digest Sha256::finish() {
  // Taken before the padding, because update adds the padding to total_ too.
  const std::uint64_t bits = total_ * 8;
  std::array<std::uint8_t, 72> pad{};
  pad[0] = 0x80;
  // The 8 length bytes must end a block. With 3 bytes buffered, 53 + 8 fill one block; with 60, no
  // room is left for the length, so 60 + 8 run to the end of a second. The longest case, 56
  // buffered, needs 64 + 8, all of pad.
  const std::size_t pad_len = (buffered_ < 56 ? 56 : 120) - buffered_;
  for (int k = 0; k < 8; ++k) pad[pad_len + k] = static_cast<std::uint8_t>(bits >> (56 - 8 * k));
  update(std::span(pad.data(), pad_len + 8));
  Digest d;
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < 4; ++k) d[4 * i + k] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * k));
  }
  return d;
}

Digest sha256(std::span<const std::uint8_t> bytes) {
  Sha256 h;
  h.update(bytes);
  return h.finish();
}

std::string to_hex(const Digest& d) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  // Two digits per byte, high half first, keep leading zeros: 0x0a gives "0a".
  for (std::uint8_t b : d) {
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

}  // namespace quillet::backup

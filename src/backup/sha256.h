// SHA-256 (FIPS 180-4), for the manifest of a database backup: it tells
// whether INDIV2.DAT and NOTES2.DAT are still exactly as a run left them
// before an undo puts the old files back. Small and self-contained, so the
// program needs no cryptography library. Where the processor has the x86
// SHA extensions the blocks go through them (sha256_shani.cpp), several
// times faster; elsewhere through portable code giving the same digests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quillet::backup {

using Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  void update(std::span<const std::uint8_t> bytes);
  // The digest of everything given; the object is spent afterwards.
  Digest finish();

 private:
  // Hashes `count` whole 64-byte blocks into the state; chosen when the
  // object is made (sha256_blocks.h).
  void (*blocks_)(std::uint32_t* state, const std::uint8_t* data, std::size_t count);
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t total_ = 0;  // bytes given
};

Digest sha256(std::span<const std::uint8_t> bytes);
// 64 lower-case hexadecimal digits.
std::string to_hex(const Digest& d);

}  // namespace quillet::backup

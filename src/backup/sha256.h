// SHA-256 (FIPS 180-4), for the manifest of a database backup: it tells
// whether INDIV2.DAT and NOTES2.DAT are still exactly as a run left them
// before an undo puts the old files back. The hashing is nettle's, which
// takes the processor's SHA instructions where it has them; nettle stays
// out of this header so that its names do not reach every caller.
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
  // nettle's sha256_ctx, a plain C struct; sha256.cpp checks that it fits.
  alignas(std::max_align_t) std::array<std::byte, 128> context_;
};

Digest sha256(std::span<const std::uint8_t> bytes);
// 64 lower-case hexadecimal digits.
std::string to_hex(const Digest& d);

}  // namespace quillet::backup

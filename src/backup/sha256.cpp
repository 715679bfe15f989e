// SHA-256 through nettle's sha256_ctx, held in the bytes that Sha256
// keeps for it.
#include "backup/sha256.h"

#include <nettle/sha2.h>
#include <nettle/version.h>

namespace quillet::backup {
namespace {

sha256_ctx* context_in(std::array<std::byte, 128>& bytes) {
  static_assert(sizeof(sha256_ctx) <= sizeof(bytes));
  static_assert(alignof(sha256_ctx) <= alignof(std::max_align_t));
  return reinterpret_cast<sha256_ctx*>(bytes.data());
}

}  // namespace

Sha256::Sha256() : context_{} { sha256_init(context_in(context_)); }

void Sha256::update(std::span<const std::uint8_t> bytes) {
  sha256_update(context_in(context_), bytes.size(), bytes.data());
}

Digest Sha256::finish() {
  Digest d;
#if NETTLE_VERSION_MAJOR >= 4
  // From nettle 4 a digest is always whole and takes no length.
  sha256_digest(context_in(context_), d.data());
#else
  sha256_digest(context_in(context_), d.size(), d.data());
#endif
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

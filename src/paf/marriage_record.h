// MarriageRecord: one 28-byte record of MARR2.DAT. Marriage entry m is
// record m + 1; record 1 holds no marriage. The two RINs follow the
// reference rule: 0 = nobody recorded, and a stored 0x8000 is RIN 32768.
//
//   offset width field        meaning
//   0      2     husband_rin  u16 RIN of the husband; 0 = none
//   2      2     wife_rin     u16 RIN of the wife; 0 = none
//   4      24    reserved_04  not interpreted
//
// u16 = unsigned 16-bit little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "paf/bytes.h"

namespace quillet::paf {

struct MarriageRecord {
  static constexpr std::size_t kSize = 28;
  static constexpr std::size_t kHusbandRin = 0;
  static constexpr std::size_t kWifeRin = 2;

  std::array<std::uint8_t, kSize> bytes{};

  std::uint16_t husband_rin() const { return get_u16(bytes, kHusbandRin); }
  std::uint16_t wife_rin() const { return get_u16(bytes, kWifeRin); }
};

}  // namespace quillet::paf

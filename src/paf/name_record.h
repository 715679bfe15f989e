// NameRecord: one 21-byte record of NAME2.DAT. Name entry e is record
// e + 1; entry 1 (record 2) is the root of one binary search tree of every
// name word, surnames and given names together, ordered by folded names.
// Record 1 is a header that nothing interprets.
//
//   offset width field       meaning
//   0      2     left_link   u16 entry of the subtree sorting before; 0 = none
//   2      17    name_text   one name word, left-aligned, padded at the end
//   19     2     right_link  u16 entry of the subtree sorting after; 0 = none
//
// u16 = unsigned 16-bit little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "paf/bytes.h"

namespace quillet::paf {

struct NameRecord {
  static constexpr std::size_t kSize = 21;
  static constexpr std::size_t kLeftLink = 0;
  static constexpr std::size_t kNameText = 2;
  static constexpr std::size_t kNameWidth = 17;
  static constexpr std::size_t kRightLink = 19;

  std::array<std::uint8_t, kSize> bytes{};

  std::uint16_t left_link() const { return get_u16(bytes, kLeftLink); }
  // All 17 characters, padding included (see trim_name).
  std::string_view name_text() const {
    return {reinterpret_cast<const char*>(bytes.data() + kNameText), kNameWidth};
  }
  std::uint16_t right_link() const { return get_u16(bytes, kRightLink); }
};

}  // namespace quillet::paf

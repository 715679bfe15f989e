// Little-endian 16-bit fields, encoded byte by byte. Every 2-byte number in
// the PAF files is unsigned: a stored value with the top bit set is a large
// positive number (0x8000 is 32768), never a negative one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quillet::paf {

// REQUIRES: offset + 2 <= bytes.size().
inline std::uint16_t get_u16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// REQUIRES: offset + 2 <= bytes.size().
inline void put_u16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace quillet::paf

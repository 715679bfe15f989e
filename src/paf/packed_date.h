// PackedDate: the 4-byte dates inside an individual record. The bytes b0 to
// b3 are read as one 32-bit big-endian bit string (b0 most significant):
//
//   bits   sub-field         computed as                 meaning
//   31-20  year              b0 x 16 + (b1 >> 4)         0 = no date
//   19-15  month             (b1 & 15) x 2 + (b2 >> 7)   0 = none, 1-12
//   14-10  day               (b2 >> 2) & 31              0 = none
//   9-8    qualifier         b2 & 3                      0 before, 1 about,
//                                                        2 none, 3 after
//   7-0    dual_year_offset  b3                          0 = none; else a
//                                                        second year, year + it
//
// How a date becomes text belongs to the confirmation display.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace quillet::paf {

struct PackedDate {
  enum Qualifier { before = 0, about = 1, plain = 2, after = 3 };

  std::array<std::uint8_t, 4> bytes{};

  // REQUIRES: four bytes.
  static PackedDate from(std::span<const std::uint8_t> four);

  int year() const { return bytes[0] * 16 + (bytes[1] >> 4); }
  int month() const { return (bytes[1] & 15) * 2 + (bytes[2] >> 7); }
  int day() const { return (bytes[2] >> 2) & 31; }
  int qualifier() const { return bytes[2] & 3; }
  int dual_year_offset() const { return bytes[3]; }
};

inline PackedDate PackedDate::from(std::span<const std::uint8_t> four) {
  PackedDate d;
  for (std::size_t i = 0; i < d.bytes.size(); ++i) d.bytes[i] = four[i];
  return d;
}

}  // namespace quillet::paf

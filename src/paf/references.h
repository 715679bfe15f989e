// From stored references and RINs to record numbers. Records are numbered
// from 1 and record 1 of every PAF file is a header, so a stored reference
// v (unsigned 16-bit, 0 = none) designates record v + 1, and the individual
// with RIN r is record r + 1 of INDIV2.DAT. Record numbers are 32-bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace quillet::paf {

// Record of the target file designated by a stored reference: 0x0000 gives
// 1 (the header: "none"), 0x0001 gives 2, 0xFFFF gives 65536.
constexpr std::uint32_t ref_record(std::uint16_t ref) { return std::uint32_t{ref} + 1; }

// Record of INDIV2.DAT holding the individual with RIN `rin`. RINs are real
// numbers (a typed RIN may carry a fraction); r + 1 is rounded to the
// nearest integer, halves to even, so RIN 2.5 and RIN 3.5 both give record
// 4. A result below 1 (or NaN) gives 0, which no read accepts; a result
// beyond the 32-bit range gives the largest record number.
inline std::uint32_t rin_record(double rin) {
  const double r = std::nearbyint(rin + 1.0);
  if (!(r >= 1.0)) return 0;
  if (r >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(r);
}

}  // namespace quillet::paf

// The resume line of a multi-RIN run (resume_note.h).
#include "import/resume_note.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace quillet::import {
namespace {

// As printf's "%.15g" writes it ("-0" included), without the cost of a
// format string: the line is made again for every individual of a run,
// whose RINs are whole numbers.
std::string rin_text(double rin) {
  char digits[32];
  char* const end = std::end(digits);
  const double size = std::fabs(rin);
  if (size == std::floor(size) && size < 1e15) {
    char* at = digits;
    if (std::signbit(rin)) *at++ = '-';
    return std::string(digits, std::to_chars(at, end, static_cast<std::int64_t>(size)).ptr);
  }
  return std::string(digits, std::to_chars(digits, end, rin, std::chars_format::general, 15).ptr);
}

}  // namespace

std::string resume_note(const state::RunTally& tally, double next_rin) {
  std::string line = "quillet: ";
  if (tally.last_extended) {
    line += "last RIN whose notes were extended: " + rin_text(*tally.last_extended) + "; ";
  } else {
    line += "no notes were extended yet; ";
  }
  return line + "next RIN to do: " + rin_text(next_rin) + ".";
}

}  // namespace quillet::import

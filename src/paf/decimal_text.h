// The one rule for reading a number from text, shared by typed RINs, the
// entries of a RIN list and the decimal counts in the PAF headers: leading
// blanks are skipped, then an optional sign, digits and at most one decimal
// point are taken; reading stops at the first character that cannot
// continue the number, and a text that does not start with a number reads
// as 0. There is no exponent form: "12E3" reads as 12.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillet::paf {

struct NumberScan {
  double value = 0;     // 0 when no number was found
  bool found = false;   // at least one digit was read
  std::size_t end = 0;  // index just after the number; 0 when none was found
};

// Reads the number at the start of `text` and says where it stopped.
NumberScan scan_number(std::string_view text);

// The value alone: "  1234     " gives 1234, "12-20" gives 12, "2.5" gives
// 2.5, "abc" and "" give 0.
double read_number(std::string_view text);

}  // namespace quillet::paf

#include "paf/decimal_text.h"

#include <charconv>
#include <limits>

namespace quillet::paf {
namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

NumberScan scan_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t body = i;
  bool digits = false;
  while (i < text.size() && is_digit(text[i])) {
    ++i;
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) {
      ++i;
      digits = true;
    }
  }
  if (!digits) return {};

  // from_chars reads the plain form exactly, whatever the locale says about
  // decimal points; it rejects a lone trailing point, so that is cut off.
  std::string_view number = text.substr(body, i - body);
  if (number.back() == '.') number.remove_suffix(1);
  double value = 0;
  const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value,
                                         std::chars_format::fixed);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    // Too large, or so small that it underflows: only a whole part with a
    // digit other than 0 makes it large.
    const std::string_view whole = number.substr(0, number.find('.'));
    value = whole.find_first_not_of('0') == std::string_view::npos
                ? 0.0
                : std::numeric_limits<double>::infinity();
  }
  if (negative && value != 0) value = -value;
  return {value, true, i};
}

double read_number(std::string_view text) { return scan_number(text).value; }

}  // namespace quillet::paf

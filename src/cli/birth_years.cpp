/*
 * Turns a year or FROM-TO into inclusive bounds, the first no later than the last, and tells
 * whether a person's birth or christening year falls within them.
 */
#include "cli/internal/birth_years.h"

#include <charconv>

namespace quillet::cli {
namespace {

constexpr int kLastYear = 4095;  // the packed date's twelve bits

std::optional<int> parse_year(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int year = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), year);
  if (ec != std::errc() || end != text.data() + text.size() || year < 1 || year > kLastYear)
    return std::nullopt;
  return year;
}

// A dual-dated year counts by either number: with an offset of 1, 1699 also matches 1700. A date
// whose year is 0 never matches.
bool year_in(const paf::PackedDate& date, int first, int last) {
  const int year = date.year();
  if (year == 0) return false;
  const int second = year + date.dual_year_offset();
  return (year >= first && year <= last) || (second >= first && second <= last);
}

}  // namespace

bool BirthYears::holds(const paf::IndividualRecord& person) const {
  return year_in(person.birth_date(), first, last) ||
         year_in(person.christening_date(), first, last);
}

std::optional<BirthYears> parse_birth_years(std::string_view text) {
  const std::size_t dash = text.find('-');
  // Without a dash, substr cuts npos down to the length and takes the whole text. "1850-" fails
  // later, on its empty second part.
  const auto first = parse_year(text.substr(0, dash));
  if (!first) return std::nullopt;
  if (dash == std::string_view::npos) return BirthYears{*first, *first};
  const auto last = parse_year(text.substr(dash + 1));
  if (!last || *last < *first) return std::nullopt;
  return BirthYears{*first, *last};
}

}  // namespace quillet::cli

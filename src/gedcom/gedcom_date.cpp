/*
 * Turns a packed date into GEDCOM date text and puts into words whatever part of it that text does
 * not carry.
 */
#include "gedcom/internal/gedcom_date.h"

#include <array>
#include <string_view>

namespace quillet::gedcom {
namespace {

constexpr std::array<std::string_view, 13> kMonths = {
    "", "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Indexed by the date's qualifier, which must be 0 to 3; 2 adds no word.
constexpr std::array<std::string_view, 4> kQualifiers = {"BEF ", "ABT ", "", "AFT "};

// GEDCOM's double year: the year and the last two digits of the next one.
std::string double_year(int year) {
  // The remainder keeps two digits across a century: 1699 gives 1699/00, 1700 gives 1700/01.
  const int next = (year + 1) % 100;
  return std::to_string(year) + "/" + (next < 10 ? "0" : "") + std::to_string(next);
}

void say(std::string& left_out, const std::string& what) {
  left_out += (left_out.empty() ? "" : "; ") + what;
}

}  // namespace

GedcomDate gedcom_date(const paf::PackedDate& date) {
  GedcomDate d;
  const int year = date.year();
  // Year 0 counts as no date: both strings stay empty.
  if (year == 0) return d;
  const int month = date.month();
  // Must come before the lookup in kMonths, whose last index is 12.
  if (month > 12) {
    d.left_out = "month " + std::to_string(month) + " is no month; the date " +
                 std::to_string(year) + " was left out";
    return d;
  }
  std::string text(kQualifiers[static_cast<std::size_t>(date.qualifier())]);
  if (date.day() != 0 && month != 0) text += std::to_string(date.day()) + " ";
  // Only the day is lost: day 5, month 0, year 1700 still gives 1700.
  if (date.day() != 0 && month == 0) {
    say(d.left_out, "day " + std::to_string(date.day()) + " without a month was left out");
  }
  if (month != 0) text += std::string(kMonths[static_cast<std::size_t>(month)]) + " ";
  const int offset = date.dual_year_offset();
  // The slash form can only express the following year; offset 2 on 1700 writes 1700 and reports
  // 1702.
  if (offset == 1) {
    text += double_year(year);
  } else {
    text += std::to_string(year);
    if (offset != 0) {
      say(d.left_out, "second year " + std::to_string(year + offset) + " was left out");
    }
  }
  d.text = std::move(text);
  return d;
}

}  // namespace quillet::gedcom

// Packed dates in GEDCOM's form, and what of them GEDCOM cannot hold.
#include "gedcom/internal/gedcom_date.h"

#include <gtest/gtest.h>

#include "support/paf_fixture.h"

namespace quillet::gedcom {
namespace {

// The five numbers go to packed_date in this order. Qualifier 0 gives BEF, 1 ABT, 2 no word and 3
// AFT; a zero year, month or day is a missing part.
struct DateCase {
  int year, month, day, qualifier, offset;
  const char* text;
  const char* left_out;
};

// Without a year the text is empty and nothing is reported, even with month and day set. Offset 1
// writes the next year's last two digits, so 1799 ends in /00; offset 3 loses only the second
// year, month 13 the whole date.
const DateCase kDates[] = {
    {1851, 3, 12, 2, 0, "12 MAR 1851", ""},
    {1851, 3, 12, 0, 0, "BEF 12 MAR 1851", ""},
    {1850, 0, 0, 1, 0, "ABT 1850", ""},
    {1720, 6, 0, 3, 0, "AFT JUN 1720", ""},
    {1850, 3, 0, 2, 0, "MAR 1850", ""},
    {1991, 12, 31, 2, 0, "31 DEC 1991", ""},
    {2020, 1, 1, 2, 0, "1 JAN 2020", ""},
    {850, 0, 0, 2, 0, "850", ""},
    {1750, 2, 10, 2, 1, "10 FEB 1750/51", ""},
    {1799, 0, 0, 1, 1, "ABT 1799/00", ""},
    {0, 5, 5, 2, 0, "", ""},
    {1850, 0, 12, 2, 0, "1850", "day 12 without a month was left out"},
    {1750, 0, 0, 2, 3, "1750", "second year 1753 was left out"},
    {1850, 13, 1, 2, 0, "", "month 13 is no month; the date 1850 was left out"},
};

TEST(GedcomDate, EachQualifierAndEachMissingPart) {
  for (const DateCase& c : kDates) {
    const auto bytes = testing::packed_date(c.year, c.month, c.day, c.qualifier, c.offset);
    const GedcomDate d = gedcom_date(paf::PackedDate::from(bytes));
    EXPECT_EQ(d.text, c.text) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(d.left_out, c.left_out) << c.year << "-" << c.month << "-" << c.day;
  }
}

}  // namespace
}  // namespace quillet::gedcom

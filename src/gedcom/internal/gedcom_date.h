// A packed date of an individual record in GEDCOM's date form: "12 MAR
// 1851", "ABT 1850", "BEF MAR 1851", "AFT 1720/21". A part the form cannot
// hold is left out and said, never guessed: a day without a month, and a
// second year other than the year after (GEDCOM's double year is always
// that one). A month past 12 makes no date at all.
#pragma once

#include <string>

#include "paf/packed_date.h"

namespace quillet::gedcom {

struct GedcomDate {
  std::string text;      // empty: no date (year 0, or a month past 12)
  std::string left_out;  // what of the stored date the text lacks, in words; empty: nothing
};

GedcomDate gedcom_date(const paf::PackedDate& date);

}  // namespace quillet::gedcom

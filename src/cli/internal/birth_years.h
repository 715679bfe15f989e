// The --born option of quillet find: a year ("1850") or a span of years
// ("1840-1860"), matched against the year of birth, else of christening.
#pragma once

#include <optional>
#include <string_view>

#include "paf/individual_record.h"

namespace quillet::cli {

struct BirthYears {
  int first = 0;
  int last = 0;
  // True when the individual's birth or christening year (either year of
  // a dual date) lies in the span; one without either date is not in it.
  bool holds(const paf::IndividualRecord& person) const;
};

// Nothing for a text that is neither a year (1 to 4095, digits only) nor
// FROM-TO with FROM <= TO.
std::optional<BirthYears> parse_birth_years(std::string_view text);

}  // namespace quillet::cli

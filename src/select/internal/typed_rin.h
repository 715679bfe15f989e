// A RIN typed on a screen becomes a whole RIN once, where it is typed: the
// record the screens' rounding of the typed number picks (the nearest
// record to the number plus one, halves to even), so "2.6" names RIN 3 and
// a number at or below 0.5 names nobody (0).
#pragma once

#include "notes/rin.h"
#include "paf/references.h"

namespace quillet::select {

inline notes::Rin typed_rin(double typed) {
  const std::uint32_t record = paf::rin_record(typed);
  return record >= 1 ? record - 1 : 0;
}

}  // namespace quillet::select

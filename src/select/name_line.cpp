/*
 * Builds the line by resolving the individual's three name references through the name file,
 * folding only the surname.
 */
#include "select/name_line.h"

#include <cstdint>

#include "paf/name_text.h"

namespace quillet::select {
namespace {

// Reference 0 is answered here without a lookup.
std::string part_name(paf::NameFile& names, std::uint16_t ref) {
  return ref == 0 ? std::string() : paf::entry_name(names, ref);
}

}  // namespace

std::string name_line(paf::NameFile& names, const paf::IndividualRecord& individual) {
  return paf::fold_upper(part_name(names, individual.surname_ref())) + ", " +
         part_name(names, individual.given1_ref()) + " " +
         part_name(names, individual.given2_ref());
}

}  // namespace quillet::select

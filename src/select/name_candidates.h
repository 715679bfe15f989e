// Which individuals a name search offers: those whose surname, and whose
// first given name when one is typed, is the name entry found in the tree
// for the folded key, in RIN order. The lookup's screen offers them one by
// one; `quillet find` lists them all. Both read the same scan, so the two
// can never disagree about who is offered.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "paf/individual_file.h"
#include "search/name_pattern.h"

namespace quillet::select {

// The name entries that candidates must refer to, as record numbers
// (ref_record values): the surname's, and the given name's when a first
// name was typed.
struct NameMatch {
  std::uint32_t surname = 0;
  std::optional<std::uint32_t> given;
};

// Looks up `surname_key` and, unless `given_key` is empty, `given_key`
// in the name tree (both already folded by the caller, used exactly as
// given); nothing when either is not there.
std::optional<NameMatch> find_name_match(paf::NameFile& names, std::string_view surname_key,
                                         std::string_view given_key);

// True when `individual` carries the names of `match`.
bool is_candidate(const NameMatch& match, const paf::IndividualRecord& individual);

// The last record of INDIV2.DAT the scan reads for `count` individuals
// (the header's count). The scan runs over records 2 to count + 1, but a
// record past the end of the file reads as zero bytes, whose surname
// reference 0 matches no name entry: stopping at the file's end offers the
// same candidates, and a damaged header count cannot keep the scan reading
// nothing for hours.
std::uint32_t scan_end(paf::IndividualFile& indiv, double count);

// The RINs of every candidate of `match`, in RIN order, for `count`
// individuals.
std::vector<std::uint32_t> name_candidates(paf::IndividualFile& indiv, const NameMatch& match,
                                           double count);

// The name entries a search blind to case and accents (or by a prefix, or
// by Soundex) accepts, found by reading every entry of NAME2.DAT rather
// than walking the tree, whose order is that of the exact texts: each
// entry's text is matched against the pattern. Indexed by entry
// (ref_record - 1); `given` empty when any given name will do.
struct LooseMatch {
  std::vector<bool> surname;
  std::vector<bool> given;
  bool any() const;
};
LooseMatch find_loose_match(paf::NameFile& names, const search::NamePattern& surname,
                            const search::NamePattern& given);

// True when `individual` carries names that `match` accepts.
bool is_candidate(const LooseMatch& match, const paf::IndividualRecord& individual);

}  // namespace quillet::select

/*
 * Resolves typed names to record numbers of name entries once, then picks individuals by comparing
 * their references with those numbers instead of text. A NameMatch from find_name_match drives
 * is_candidate, and scan_end bounds the loop that applies it.
 */
#include "select/name_candidates.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "paf/references.h"
#include "select/name_search.h"

namespace quillet::select {

std::optional<NameMatch> find_name_match(paf::NameFile& names, std::string_view surname_key,
                                         std::string_view given_key) {
  const std::optional<std::uint32_t> surname = find_name_entry(names, surname_key);
  if (!surname) return std::nullopt;
  NameMatch match{*surname, std::nullopt};
  if (!given_key.empty()) {
    match.given = find_name_entry(names, given_key);
    // A typed first name missing from the tree fails the whole search, even though the surname was
    // found.
    if (!match.given) return std::nullopt;
  }
  return match;
}

bool is_candidate(const NameMatch& match, const paf::IndividualRecord& individual) {
  if (paf::ref_record(individual.surname_ref()) != match.surname) return false;
  return !match.given || paf::ref_record(individual.given1_ref()) == *match.given;
}

std::uint32_t scan_end(paf::IndividualFile& indiv, double count) {
  // RIN n sits in record n + 1, so 5 individuals end at record 6.
  const double by_header = std::floor(count + 1);
  const double by_length = std::ceil(indiv.records.record_count());
  const double last = std::min(by_header, by_length);
  // The negated test also turns a NaN limit into 0, which leaves the scan nothing to read.
  if (!(last >= 0)) return 0;
  return static_cast<std::uint32_t>(
      std::min(last, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
}

std::vector<std::uint32_t> name_candidates(paf::IndividualFile& indiv, const NameMatch& match,
                                           double count) {
  std::vector<std::uint32_t> rins;
  const std::uint32_t last_record = scan_end(indiv, count);
  // If last_record is the largest 32-bit value, ++r wraps to 0; the second test then ends the
  // loop.
  for (std::uint32_t r = 2; r <= last_record && r != 0; ++r) {
    if (is_candidate(match, paf::read_individual_at(indiv, r).record)) rins.push_back(r - 1);
  }
  return rins;
}

}  // namespace quillet::select

/*
 * Turns typed names into name entries, then tests individuals by their name references alone, so a
 * scan of individuals compares numbers and reads no name text. The exact route takes one record
 * number per name from the tree search; the loose route reads through the name file once and flags
 * the entries its patterns accept. scan_end bounds the scans that apply either result.
 */
#include "select/name_candidates.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "paf/name_text.h"
#include "paf/references.h"
#include "select/internal/name_search.h"

namespace quillet::select {

std::optional<NameMatch> find_name_match(paf::NameFile& names, std::string_view surname_key,
                                         std::string_view given_key) {
  const std::optional<std::uint32_t> surname = find_name_entry(names, surname_key);
  if (!surname) return std::nullopt;
  NameMatch match{*surname, std::nullopt};
  if (!given_key.empty()) {
    match.given = find_name_entry(names, given_key);
    // A given name that was typed but has no entry fails the whole match; an empty match.given
    // would let every holder of the surname through.
    if (!match.given) return std::nullopt;
  }
  return match;
}

bool is_candidate(const NameMatch& match, const paf::IndividualRecord& individual) {
  if (paf::ref_record(individual.surname_ref()) != match.surname) return false;
  return !match.given || paf::ref_record(individual.given1_ref()) == *match.given;
}

std::uint32_t scan_end(paf::IndividualFile& indiv, double count) {
  const double by_header = std::floor(count + 1);
  const double by_length = std::ceil(indiv.records.record_count());
  const double last = std::min(by_header, by_length);
  // Negated so that a NaN count also gives 0, an empty scan. A count of 10 with 8.4 records in the
  // file gives min(11, 9) = 9.
  if (!(last >= 0)) return 0;
  return static_cast<std::uint32_t>(
      std::min(last, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
}

std::vector<std::uint32_t> name_candidates(paf::IndividualFile& indiv, const NameMatch& match,
                                           double count) {
  std::vector<std::uint32_t> rins;
  const std::uint32_t last_record = scan_end(indiv, count);
  for (std::uint32_t r = 2; r <= last_record && r != 0; ++r) {
    if (is_candidate(match, paf::read_individual_at(indiv, r).record)) rins.push_back(r - 1);
  }
  return rins;
}

bool LooseMatch::any() const {
  return std::find(surname.begin(), surname.end(), true) != surname.end() &&
         (given.empty() || std::find(given.begin(), given.end(), true) != given.end());
}

LooseMatch find_loose_match(paf::NameFile& names, const search::NamePattern& surname,
                            const search::NamePattern& given) {
  LooseMatch match;
  // Entries are numbered by u16 references: record 1 is the header and
  // entry 1 the root, whose text is never read.
  const double records = std::ceil(names.records.record_count());
  const std::size_t entries =
      records < 2 ? 0 : static_cast<std::size_t>(std::min(records - 1, 65535.0));
  // One slot more than there are entries makes an entry number its own index: 5 records give
  // entries 1 to 4 and 5 slots, of which 0 and 1 are never set.
  match.surname.assign(entries + 1, false);
  if (!given.empty()) match.given.assign(entries + 1, false);
  for (std::size_t e = 2; e <= entries; ++e) {
    const paf::NameRecord entry = paf::read_name(names, static_cast<std::uint16_t>(e)).record;
    const std::string text = paf::trim_name(entry.name_text());
    if (text.empty()) continue;
    if (surname.matches(text)) match.surname[e] = true;
    if (!given.empty() && given.matches(text)) match.given[e] = true;
  }
  return match;
}

bool is_candidate(const LooseMatch& match, const paf::IndividualRecord& individual) {
  const std::uint16_t s = individual.surname_ref();
  // Reference 0 meets the unset slot 0, and one past the table is refused before it can be used as
  // an index.
  if (s >= match.surname.size() || !match.surname[s]) return false;
  if (match.given.empty()) return true;
  const std::uint16_t g = individual.given1_ref();
  return g < match.given.size() && match.given[g];
}

}  // namespace quillet::select

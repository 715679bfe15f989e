#include "select/internal/name_search.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "paf/name_text.h"
#include "paf/references.h"

namespace quillet::select {

int compare_names(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::optional<std::uint32_t> find_name_entry(paf::NameFile& names, std::string_view key) {
  // A sound tree meets every entry at most once on one walk, and no walk
  // can meet more entries than the file has records.
  const double limit = std::ceil(names.records.record_count());

  const paf::NameRecord root = paf::read_name(names, 1).record;
  std::uint16_t p = compare_names(key, kRootKey) > 0 ? root.right_link() : root.left_link();
  double visited = 0;
  while (p != 0) {
    // A link back to the root closes a loop; the root is never a match.
    if (p == 1 || ++visited > limit) return std::nullopt;
    const paf::NameRecord entry = paf::read_name(names, p).record;
    const std::string text = paf::fold_upper(paf::trim_name(entry.name_text()));
    const int order = compare_names(key, text);
    if (order == 0) return paf::ref_record(p);
    p = order > 0 ? entry.right_link() : entry.left_link();
  }
  return std::nullopt;
}

}  // namespace quillet::select

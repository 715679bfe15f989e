// Parsing and ordering of a typed RIN list.
#include "select/rin_list.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "notes/run_order.h"
#include "paf/decimal_text.h"

namespace quillet::select {

std::vector<double> parse_rin_list(std::string_view text, std::size_t entries_wanted) {
  const auto capacity = static_cast<double>(entries_wanted);
  std::vector<double> entries;
  std::string_view rest = text;
  for (;;) {
    const double start = paf::read_number(rest);
    // Added before capacity is considered, so the result always holds at least one entry.
    entries.push_back(start);

    const std::size_t comma = rest.find(',');
    const bool more = comma != std::string_view::npos;
    const std::string_view piece = more ? rest.substr(0, comma + 1) : rest;
    rest = more ? rest.substr(comma + 1) : std::string_view{};

    const std::size_t hyphen = piece.find('-');
    if (hyphen != std::string_view::npos) {
      const double end = paf::read_number(piece.substr(hyphen + 1));
      // The start is already in the list, so the loop below adds only what follows it: for 20-12
      // the step is -1 and 8 entries, 19 to 12, are added.
      const double step = end < start ? -1 : 1;
      // Whole steps only; an end out of reach of a double (NaN from
      // infinities) adds as many as there is room for.
      double count = std::floor(std::fabs(end - start));
      // With 200 wanted and 198 held, 5-9 first adds 5, leaving room for 1, so only 6 follows.
      const double room = capacity - static_cast<double>(entries.size());
      if (!(count <= room)) count = room;
      for (double k = 1; k <= count; ++k) entries.push_back(start + step * k);
    }

    if (!more || static_cast<double>(entries.size()) >= capacity) return entries;
  }
}

// Needs `rins` sorted ascending: the first element starts the run and the last serves as its stop.
std::vector<notes::Rin> group_run_order(const std::vector<notes::Rin>& rins) {
  if (rins.empty()) return {};
  const notes::RunOrder order{notes::Target::group, rins, rins.back()};
  return notes::run_rins(order, rins.front(), rins.back());
}

std::vector<notes::Rin> runnable_rins(const std::vector<double>& entries, double individuals) {
  const double highest = std::floor(individuals);
  std::vector<notes::Rin> rins;
  for (const double rin : entries) {
    // The range tests come before the cast because converting a double that does not fit is
    // undefined; NaN fails them too.
    if (rin >= 1 && rin <= highest && rin == std::floor(rin) &&
        rin <= std::numeric_limits<notes::Rin>::max()) {
      rins.push_back(static_cast<notes::Rin>(rin));
    }
  }
  // Sorting puts repeats side by side: 7, 3, 7 becomes 3, 7, 7.
  std::stable_sort(rins.begin(), rins.end());
  return rins;
}

}  // namespace quillet::select

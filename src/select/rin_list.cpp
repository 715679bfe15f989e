// Parsing and ordering of a typed RIN list.
#include "select/rin_list.h"

#include <algorithm>
#include <cmath>

#include "paf/decimal_text.h"
#include "select/select_steps.h"
#include "state/program_state.h"

namespace quillet::select {

std::vector<double> parse_rin_list(std::string_view text, std::size_t entries_wanted) {
  const auto capacity = static_cast<double>(entries_wanted);
  std::vector<double> entries;
  std::string_view rest = text;
  for (;;) {
    const double start = paf::read_number(rest);
    entries.push_back(start);

    const std::size_t comma = rest.find(',');
    const bool more = comma != std::string_view::npos;
    const std::string_view piece = more ? rest.substr(0, comma + 1) : rest;
    rest = more ? rest.substr(comma + 1) : std::string_view{};

    const std::size_t hyphen = piece.find('-');
    if (hyphen != std::string_view::npos) {
      const double end = paf::read_number(piece.substr(hyphen + 1));
      const double step = end < start ? -1 : 1;
      // Whole steps only; an end out of reach of a double (NaN from
      // infinities) adds as many as there is room for.
      double count = std::floor(std::fabs(end - start));
      const double room = capacity - static_cast<double>(entries.size());
      if (!(count <= room)) count = room;
      for (double k = 1; k <= count; ++k) entries.push_back(start + step * k);
    }

    if (!more || static_cast<double>(entries.size()) >= capacity) return entries;
  }
}

std::vector<double> group_run_order(const std::vector<double>& rins) {
  if (rins.empty()) return {};
  // The run's own state as the confirmation and the engine leave it.
  state::ProgramState st;
  for (std::size_t i = 0; i < rins.size() && i < st.rin_list.size(); ++i) st.rin_list[i] = rins[i];
  st.current_rin = rins.front();
  st.group_stop_rin = rins.back();
  st.last_rin = rins.back();
  st.group_next = 2;
  std::vector<double> order = {st.current_rin};
  while (const std::optional<double> next = next_group_rin(st)) {
    order.push_back(*next);
    st.current_rin = *next;
  }
  return order;
}

std::vector<double> runnable_rins(std::vector<double> entries, double individuals) {
  const double highest = std::floor(individuals);
  std::erase_if(entries, [highest](double rin) {
    return !(rin >= 1 && rin <= highest && rin == std::floor(rin));
  });
  std::stable_sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace quillet::select

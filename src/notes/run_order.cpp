/*
 * Every order here comes from one step rule: the list builders feed each position it returns back
 * in until it gives none. They advance only their own copy, so looking ahead leaves the caller's
 * run where it stands.
 */
#include "notes/run_order.h"

#include <algorithm>

namespace quillet::notes {

std::optional<RunPosition> next_position(const RunOrder& order, RunPosition at, Rin individuals) {
  switch (order.target) {
    case Target::all:
      // Testing before adding also keeps the largest RIN from wrapping round to 0.
      if (at.current >= individuals) return std::nullopt;
      return RunPosition{at.current + 1, at.group_next};
    case Target::group: {
      // The run ends at the largest entry, and never past the file's end.
      const bool whole_list = order.group_stop == kWholeList;
      if (!whole_list && at.current >= std::min(individuals, order.group_stop)) return std::nullopt;
      // A position outside the list ends the run rather than reading
      // beyond it.
      if (at.group_next < 1 || at.group_next > order.list.size()) return std::nullopt;
      const Rin next = order.list[at.group_next - 1];
      // This list need not be sorted, so the entry about to be taken is tested, not the current
      // one.
      if (whole_list && next > individuals) return std::nullopt;
      return RunPosition{next, at.group_next + 1};
    }
    case Target::none:
    case Target::single: return std::nullopt;
  }
  return std::nullopt;
}

std::vector<Rin> rins_after(const RunOrder& order, RunPosition at, Rin individuals,
                            std::size_t at_most) {
  std::vector<Rin> out;
  while (out.size() < at_most) {
    const std::optional<RunPosition> next = next_position(order, at, individuals);
    if (!next) break;
    out.push_back(next->current);
    at = *next;
  }
  return out;
}

std::vector<Rin> run_rins(const RunOrder& order, Rin first, Rin individuals) {
  // `first` goes in unchecked, so the result is never empty, even with no individuals.
  std::vector<Rin> out{first};
  // The cast gives the largest size, so only the run's end stops the loop.
  const std::vector<Rin> after =
      rins_after(order, RunPosition{first, 2}, individuals, static_cast<std::size_t>(-1));
  out.insert(out.end(), after.begin(), after.end());
  return out;
}

}  // namespace quillet::notes

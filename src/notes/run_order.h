// The order in which a run takes its individuals: the one rule behind the
// screens' next RIN, the list shown for a group run's confirmation, the
// individuals the engine plans ahead and `quillet add`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "notes/rin.h"

namespace quillet::notes {

// A group_stop that stops no run by value: the group run takes every
// entry of its list in turn, and ends after the last (the command line's
// list: distinct RINs in the order first named).
inline constexpr Rin kWholeList = 0;

// What decides a run's order besides its target. A group run takes the
// sorted `list` by position and stops once it reaches `group_stop` (the
// list's largest entry), so a repeat of the largest shows once; with
// kWholeList it takes the whole list, never past the file's end.
struct RunOrder {
  Target target = Target::none;
  std::span<const Rin> list;  // a group run's entries, position 1 first
  Rin group_stop = 0;
};

// Where a run stands: the individual under way and, in a group run, the
// list position (from 1) of the one after it.
struct RunPosition {
  Rin current = 0;
  std::uint32_t group_next = 0;
};

// The position after `at` in a run over a database of `individuals` whole
// individual records, or none when the run is over. A single run has no
// next individual; every run ends at the last whole record.
std::optional<RunPosition> next_position(const RunOrder& order, RunPosition at, Rin individuals);

// The RINs a run takes after `at`, in order, at most `at_most` of them.
std::vector<Rin> rins_after(const RunOrder& order, RunPosition at, Rin individuals,
                            std::size_t at_most);

// The RINs of a whole run that starts at `first`, in order: `first`, then
// what next_position gives (a group run starts at list position 2).
std::vector<Rin> run_rins(const RunOrder& order, Rin first, Rin individuals);

}  // namespace quillet::notes

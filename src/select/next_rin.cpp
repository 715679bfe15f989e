// The two next-RIN rules that the note engine asks after each individual
// of a multi-RIN run: every RIN in turn for an all-individuals run, the
// sorted list for a group run. The engine does not check the RINs it is
// given, so these rules are the last guard before a record is written.
#include <cmath>

#include "select/select_steps.h"

namespace quillet::select {

std::optional<double> next_all_rin(const state::ProgramState& st) {
  if (!(st.current_rin < st.last_rin)) return std::nullopt;
  // last_rin is the file length / 92 - 1 unrounded: a fraction means the
  // file ends in an incomplete record, whose RIN must never be handed out.
  const double next = st.current_rin + 1;
  if (next > std::floor(st.last_rin)) return std::nullopt;
  return next;
}

std::optional<double> next_group_rin(state::ProgramState& st) {
  if (!(st.current_rin < st.last_rin)) return std::nullopt;
  // group_next counts list positions from 1; a position outside the list
  // ends the run rather than reading beyond it.
  const double pos = std::nearbyint(st.group_next);
  if (!(pos >= 1 && pos <= state::kRinListCapacity)) return std::nullopt;
  const double next = st.rin_list[static_cast<std::size_t>(pos) - 1];
  st.group_next += 1;
  return next;
}

}  // namespace quillet::select

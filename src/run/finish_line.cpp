/*
 * Folds a list of RINs into ranges, and puts them, or just the first RIN for a run over everyone,
 * behind a given command.
 */
#include "run/finish_line.h"

#include <limits>

namespace quillet::run {

std::string rin_ranges(std::span<const notes::Rin> rins, std::string_view separator) {
  std::string s;
  for (std::size_t i = 0; i < rins.size();) {
    std::size_t j = i;
    // The largest Rin is ruled out first, so that rins[j] + 1 stays in range. 5, 6, 7, 9 gives
    // "5-7,9".
    while (j + 1 < rins.size() && rins[j] != std::numeric_limits<notes::Rin>::max() &&
           rins[j + 1] == rins[j] + 1) {
      ++j;
    }
    if (!s.empty()) s += separator;
    s += std::to_string(rins[i]);
    if (j > i) s += "-" + std::to_string(rins[j]);
    i = j + 1;
  }
  return s;
}

std::string finish_command(std::string_view add, notes::Target target,
                           std::span<const notes::Rin> rins_left) {
  if (rins_left.empty() || !notes::multi_rin(target)) return {};
  std::string command(add);
  if (target == notes::Target::all)
    return command + " --all --from " + std::to_string(rins_left[0]);
  return command + " --rins " + rin_ranges(rins_left);
}

}  // namespace quillet::run

// How a run cut short is finished, in the one form both front ends print:
// its RINs left as ranges, and the command that gives the text to them.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "notes/rin.h"
#include "notes/run_order.h"

namespace quillet::run {

// "5-10,12": RINs in their order, each stretch that runs upwards by one
// written as a range, the stretches apart by `separator`.
std::string rin_ranges(std::span<const notes::Rin> rins, std::string_view separator = ",");

// The command that gives the text to `rins_left`, the RINs of the run not
// yet done, in the run's order (the first is the next to do): `add`
// ("quillet add DIR FILE", its words quoted for the shell) followed by
// "--all --from N" for a run over everyone, or "--rins 3-4,9" for any
// other run over several RINs. Empty when no RIN is left or the run is of
// one individual.
std::string finish_command(std::string_view add, notes::Target target,
                           std::span<const notes::Rin> rins_left);

}  // namespace quillet::run

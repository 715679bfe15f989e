// The typed RIN list of a group run, as pure functions from the line the
// user typed to the RINs the note engine will visit. Kept apart from the
// screen so that every odd line can be tried without a terminal.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "notes/rin.h"

namespace quillet::select {

// The entries of a typed list in the order of the text, 1 to 200 of them.
// Pieces are separated by commas; each is read as a number (a piece that
// does not start with one reads as 0, surplus text is ignored). A piece
// with a hyphen is a range from the number before it to the number after
// its first hyphen: 12-20 gives 12, 13, ..., 20, and 20-12 gives 20, 19,
// ..., 12. A range steps by whole numbers and stops at its end, so 2-4.5
// gives 2, 3, 4. Entries past the 200th are dropped, ranges cut there.
// Nothing is checked against a database here: "-3" is the range -3 to 3
// and "2.5" the entry 2.5. `capacity` replaces the screen's 200 for a list
// typed on the command line.
inline constexpr std::size_t kScreenListCapacity = 200;
std::vector<double> parse_rin_list(std::string_view text,
                                   std::size_t capacity = kScreenListCapacity);

// The entries a group run may visit, in the order it visits them, as
// RINs: only whole numbers from 1 to `individuals` are kept, because the
// engine writes to whatever record a RIN names; they are sorted
// ascending, and equal values stay as separate entries.
std::vector<notes::Rin> runnable_rins(const std::vector<double>& entries, double individuals);

// The RINs a group run over the sorted, runnable `rins` extends, in order,
// as the run's order (notes/run_order.h) hands them out: a repeated RIN as
// often as it is done, so a repeat of the largest RIN, which ends the run
// when it is first reached, shows once ("5,5" extends RIN 5 once).
std::vector<notes::Rin> group_run_order(const std::vector<notes::Rin>& rins);

}  // namespace quillet::select

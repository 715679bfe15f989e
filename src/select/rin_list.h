// The typed RIN list of a group run, as pure functions from the line the
// user typed to the RINs the note engine will visit. Kept apart from the
// screen so that every odd line can be tried without a terminal.
#pragma once

#include <cstddef>
#include <string>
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
// gives 2, 3, 4. Entries past the 200th are dropped, ranges cut there;
// `past_capacity`, when given, receives what was dropped as a list of the
// same form ("201-300,400"), empty when nothing was.
// Nothing is checked against a database here: "-3" is the range -3 to 3
// and "2.5" the entry 2.5. `capacity` replaces the screen's 200 for a list
// typed on the command line.
inline constexpr std::size_t kScreenListCapacity = 200;
std::vector<double> parse_rin_list(std::string_view text,
                                   std::size_t capacity = kScreenListCapacity,
                                   std::string* past_capacity = nullptr);

// The entries a group run visits, in the order it visits them, as RINs:
// only whole numbers from 1 to `individuals` are kept, because the engine
// writes to whatever record a RIN names; they are sorted ascending, and a
// RIN typed more than once is taken once, so that nobody is given the
// same text twice in one run.
std::vector<notes::Rin> runnable_rins(const std::vector<double>& entries, double individuals);

// What a typed list held that the run will not visit, for the confirmation
// to say: entries that are no RIN of the database (each value once, in the
// order typed) and RINs typed more than once (ascending).
struct LeftOut {
  std::vector<double> not_rins;
  std::vector<notes::Rin> repeats;
};
LeftOut left_out(const std::vector<double>& entries, double individuals);

// An entry as the user would have typed it: 12, -3, 2.5.
std::string entry_text(double entry);

}  // namespace quillet::select

// The steps that turn what the user types into RINs.
#pragma once

#include <optional>
#include <string>

#include "flow/step.h"

namespace quillet::select {

using flow::Session;
using flow::Step;

// A key as the target choice and the confirmations compare it: letters
// a-z become A-Z; every other byte, and so every key without a character
// code, stays as it is.
inline std::string upper_cased(std::string key) {
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

Step confirm_all(Session& s);
Step enter_rin_list(Session& s);
Step lookup_individual(Session& s);

// The next RIN of an all-individuals run, or none when the run is over.
std::optional<double> next_all_rin(const flow::ProgramState& st);
// The next RIN of a group run, or none; advances group_next.
std::optional<double> next_group_rin(flow::ProgramState& st);

}  // namespace quillet::select

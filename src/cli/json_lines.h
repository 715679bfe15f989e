// The --json output of the commands: JSON Lines, one object per line,
// written by nlohmann's library (never escaped by hand), its strings UTF-8.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <ostream>

namespace quillet::cli {

// Writes `object` on one line. Its strings must be UTF-8, as the tool's
// display texts are; one that is not is a fault of the program and throws.
void print_json_line(std::ostream& out, const nlohmann::json& object);

}  // namespace quillet::cli

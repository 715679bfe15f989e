// The --json output of the commands: JSON Lines, one object per line,
// written by nlohmann's library (never escaped by hand), its strings UTF-8.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <ostream>

namespace quillet::cli {

// Writes `object` on one line. Texts from the database are UTF-8 always
// (decoded from code page 437); a name from outside that is not (a text
// file's name as a run recorded it) has each byte that is no UTF-8 written
// as U+FFFD, so that every line is JSON.
void print_json_line(std::ostream& out, const nlohmann::json& object);

}  // namespace quillet::cli

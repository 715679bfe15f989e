/*
 * Writes a JSON value compactly on one line, with U+FFFD in place of invalid UTF-8.
 */
#include "cli/internal/json_lines.h"

#include <nlohmann/json.hpp>

namespace quillet::cli {

void print_json_line(std::ostream& out, const nlohmann::json& object) {
  out << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace quillet::cli

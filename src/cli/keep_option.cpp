/*
 * Settles the backup count from the option first, then the variable, then the default; the
 * overload for a split command line only looks the option up.
 */
#include "cli/keep_option.h"

namespace quillet::cli {

std::optional<backup::Keep> backups_to_keep(const std::optional<std::string>& option,
                                            const char* variable, std::string& why) {
  // An option that is given wins even when empty, so a bad variable cannot fail a run that has
  // --keep.
  const bool from_variable = !option && variable != nullptr && *variable != '\0';
  if (!option && !from_variable) return backup::Keep{};
  const std::string value = option ? *option : std::string(variable);
  std::optional<backup::Keep> keep = backup::parse_keep(value);
  // `why` is set only on this path; otherwise it keeps what the caller had in it.
  if (!keep) {
    why = (from_variable ? std::string(kKeepVariable) + "=\"" + value + "\""
                         : "--keep \"" + value + "\"") +
          " is no number of backups to keep: give a whole number from 1 (the backup of the run "
          "itself is always kept) or all";
  }
  return keep;
}

std::optional<backup::Keep> backups_to_keep(const CommandLine& line, const char* variable,
                                            std::string& why) {
  const auto it = line.options.find(kKeepOption.name);
  return backups_to_keep(it == line.options.end() ? std::nullopt : std::optional(it->second),
                         variable, why);
}

}  // namespace quillet::cli

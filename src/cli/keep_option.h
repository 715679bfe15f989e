// How many backups a writing command keeps: `--keep N` or `--keep all`,
// else the variable QUILLET_KEEP, else the five latest. A value that is
// neither a whole number from 1 nor "all" is refused, naming where it was
// given, before anything is read or written: a guess could prune backups
// the user meant to keep.
#pragma once

#include <optional>
#include <string>

#include "backup/backup_folders.h"
#include "cli/arguments.h"

namespace quillet::cli {

inline constexpr const char* kKeepVariable = "QUILLET_KEEP";
// The option as every writing command takes it.
inline constexpr KnownOption kKeepOption{"--keep", "", "a number of backups or all",
                                         ValueKind::number};

// From the option's value (nothing when not given) and the variable's
// (null when not set; an empty one counts as not set). Nothing, with `why`
// set, for a value that is no count of backups.
std::optional<backup::Keep> backups_to_keep(const std::optional<std::string>& option,
                                            const char* variable, std::string& why);

// --keep of a command line split with kKeepOption, as above.
std::optional<backup::Keep> backups_to_keep(const CommandLine& line, const char* variable,
                                            std::string& why);

}  // namespace quillet::cli

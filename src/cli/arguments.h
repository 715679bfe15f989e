// Small helpers every command uses to read its command line: the help
// option, RINs and RIN ranges typed as arguments, and the locations of a
// database's files from the directory given.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_io.h"

namespace quillet::cli {

// True when the arguments ask for help (-h or --help anywhere before "--").
bool wants_help(std::span<const std::string> args);

// A whole number from 1 to 65535 written with digits only; nothing for
// anything else ("0", "-3", "2.5", "12a", "").
std::optional<std::uint32_t> parse_rin(std::string_view text);

// "N" or "FIRST-LAST" (FIRST <= LAST, both RINs as above); nothing when
// the text is neither.
struct RinRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};
std::optional<RinRange> parse_rin_range(std::string_view text);

// The files of the database in `dir`, as the PAF layer takes them: the
// directory with a separator, followed by the lower-case name (the files
// themselves are found without regard to case).
struct DatabasePaths {
  std::string data_dir;
  std::string indiv;
  std::string names;
  std::string marriages;
  std::string notes;
};
DatabasePaths database_paths(const std::string& dir);

// Writes "quillet WORD: " and the message on standard error, its control
// characters escaped (a path in it may hold any).
void complain(CommandIo& io, std::string_view word, std::string_view message);

}  // namespace quillet::cli

// Small helpers every command uses to read its command line: the help
// option, the options and operands, RINs, RIN ranges and RIN lists typed
// as arguments, and the locations of a database's files from the
// directory given. A command line is checked, not guessed: anything that
// could mean two things is refused with the reason.
#pragma once

#include <cstdint>
#include <map>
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

// A list of RINs and ranges separated by commas ("2,4,6,12-20"), each piece
// as parse_rin_range takes it: each RIN once, in the order first named,
// and the RINs named again, sorted. Nothing, with `why` set, for a piece
// that is neither ("", "0", "5-3", "2.5").
struct RinList {
  std::vector<std::uint32_t> rins;
  std::vector<std::uint32_t> repeated;
};
std::optional<RinList> parse_rin_list_strictly(std::string_view text, std::string& why);

// What an option's value or an operand is: what a shell may offer to
// complete it with. `text` is anything (a surname); `number` is digits (a
// RIN, a range or a list of them); `choice` one of a few words.
enum class ValueKind { none, file, folder, number, choice, text };

// An option a command takes: "--name" (or its short `alias`, "-y"), with a
// value ("--name VALUE" or "--name=VALUE") when `value` names it.
struct KnownOption {
  constexpr KnownOption(std::string_view option, std::string_view short_alias,
                        std::string_view value_is, ValueKind value_kind = ValueKind::none,
                        std::span<const std::string_view> words = {})
      : name(option), alias(short_alias), value(value_is), kind(value_kind), choices(words) {}
  std::string_view name;
  std::string_view alias;
  std::string_view value;                     // "a RIN": what the value is; empty: no value
  ValueKind kind;                             // none exactly when `value` is empty
  std::span<const std::string_view> choices;  // the words a `choice` takes
};

// The options given, by name (a value-less option holds ""), and the
// operands in order.
struct CommandLine {
  std::map<std::string, std::string, std::less<>> options;
  std::vector<std::string> operands;
  bool has(std::string_view name) const { return options.find(name) != options.end(); }
};

// Splits `args` by `known`. "--" ends the options: everything after it is
// an operand, and so is "-" alone. Nothing, with `why` set, for an
// unknown option, an option given twice, or a value missing or given to
// an option that takes none.
std::optional<CommandLine> split_command_line(std::span<const std::string> args,
                                              std::span<const KnownOption> known, std::string& why);

// The files of the database in `dir`, as the PAF layer takes them: the
// directory as a host path (a DOS-style "dos\" is "dos/") with a
// separator, followed by the lower-case name (the files themselves are
// found without regard to case).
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

// A command line that means nothing: complains with `why` and where the
// command's usage is ("; see quillet WORD --help"), and returns the exit
// status of a wrong command line.
int refuse_command_line(CommandIo& io, std::string_view word, std::string_view why);

}  // namespace quillet::cli

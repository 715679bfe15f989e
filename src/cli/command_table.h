// The table of the command-line tool's commands, one entry each: its word,
// a one-line summary, its usage and help, its operands and options, and
// the function that runs it. The program's usage, every command's --help,
// the parsing of every command line and the dispatch come from it, and so
// can a shell's completion: adding a command is one entry here and its
// run function.
#pragma once

#include <span>
#include <string_view>

#include "cli/arguments.h"
#include "cli/command_io.h"

namespace quillet::cli {

// An operand a command takes, in its place on the command line.
struct Operand {
  enum class Count { one, optional, any };
  std::string_view name;  // "DIR", as the usage writes it
  ValueKind kind = ValueKind::text;
  Count count = Count::one;
};

struct Command {
  std::string_view word;
  // What it does, after "'quillet WORD' " in the program's usage.
  std::string_view summary;
  // Its usage, each form after "quillet WORD "; a '\n' goes on with the
  // form on a line of its own, under the form's first operand.
  std::span<const std::string_view> forms;
  // The rest of its --help, after the usage and a blank line.
  std::string_view help;
  std::span<const Operand> operands;
  // Its options besides --help (kHelpOption), which every command takes.
  std::span<const KnownOption> options = {};
  // Why a command line with fewer or more operands than `operands` allow
  // is refused; empty when the command tells that itself (quillet add,
  // whose text goes with one of its forms only).
  std::string_view wrong_operands = {};
  // Runs the command on its command line, split by `options`, with as
  // many operands as `operands` allow; returns the exit status.
  int (*run)(const CommandLine& line, CommandIo& io) = nullptr;
};

// -h or --help, anywhere before "--": the command's help on standard
// output, whatever else the command line holds.
inline constexpr KnownOption kHelpOption{"--help", "-h", ""};

// Every command, in the order the program's usage lists them.
std::span<const Command> command_table();

// The command of `word`; nullptr when there is none.
const Command* command_named(std::string_view word);

// The program's own options, before any command word.
std::span<const KnownOption> program_options();

}  // namespace quillet::cli

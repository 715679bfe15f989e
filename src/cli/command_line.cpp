// The dispatch of a command line to its command in the table: the help,
// the options and operands split as the command's entry says, and every
// mistake told in the same words, with the usage to see.
#include <ostream>

#include "cli/command_help.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "unicode/printable.h"

namespace quillet::cli {
namespace {

// Whether `count` operands are as many as `command` takes.
bool operands_fit(const Command& command, std::size_t count) {
  std::size_t least = 0;
  std::size_t most = 0;
  for (const Operand& o : command.operands) {
    if (o.count == Operand::Count::any) return count >= least;
    if (o.count == Operand::Count::one) ++least;
    ++most;
  }
  return count >= least && count <= most;
}

// The table's words, in its order: "check, notes, ...".
std::string command_words() {
  std::string s;
  for (const Command& c : command_table()) s += (s.empty() ? "" : ", ") + std::string(c.word);
  return s;
}

}  // namespace

std::optional<CommandLine> parse_command_line(const Command& command,
                                              std::span<const std::string> args, CommandIo& io) {
  std::string why;
  std::optional<CommandLine> line = split_command_line(args, command.options, why);
  if (line && !command.wrong_operands.empty() && !operands_fit(command, line->operands.size())) {
    why = command.wrong_operands;
    line.reset();
  }
  if (!line) refuse_command_line(io, command.word, why);
  return line;
}

int run_command(std::span<const std::string> args, CommandIo& io) {
  const Command* command = args.empty() ? nullptr : command_named(args.front());
  if (command == nullptr) {
    const std::string word = args.empty() ? std::string() : args.front();
    io.err << "quillet: \"" << unicode::printable(word) << "\" is not a command ("
           << command_words() << "); see quillet --help\n";
    return kExitFailed;
  }
  const std::span<const std::string> rest = args.subspan(1);
  if (wants_help(rest)) {
    io.out << command_help(*command);
    return kExitSound;
  }
  const std::optional<CommandLine> line = parse_command_line(*command, rest, io);
  if (!line) return kExitFailed;
  return command->run(*line, io);
}

}  // namespace quillet::cli

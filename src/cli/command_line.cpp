// The table of command words and the dispatch to them.
#include <array>
#include <ostream>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/shell_completion.h"
#include "unicode/printable.h"

namespace quillet::cli {
namespace {

struct Command {
  std::string_view word;
  int (*run)(std::span<const std::string>, CommandIo&);
};

constexpr std::array kCommands = {
    Command{"add", add_command},       Command{"backups", backups_command},
    Command{"check", check_command},   Command{"completion", completion_command},
    Command{"find", find_command},     Command{"log", log_command},
    Command{"notes", notes_command},   Command{"resume", resume_command},
    Command{"search", search_command}, Command{"undo", undo_command},
    Command{"verify", verify_command},
};

}  // namespace

CompletionTable completion_table() {
  const auto flag = [](std::string name, std::string alias = {}) {
    CompletedOption o;
    o.name = std::move(name);
    o.alias = std::move(alias);
    return o;
  };
  CompletionTable t;
  t.program = "quillet";
  t.program_options = {flag("--help", "-h"), flag("--version"), flag("--no-backup")};
  for (const Command& c : kCommands) {
    CompletedCommand command;
    command.word = c.word;
    command.options = {flag("--help", "-h")};
    t.commands.push_back(std::move(command));
  }
  return t;
}

int run_command(std::span<const std::string> args, CommandIo& io) {
  for (const Command& c : kCommands) {
    if (!args.empty() && c.word == args.front()) return c.run(args.subspan(1), io);
  }
  const std::string word = args.empty() ? std::string() : args.front();
  io.err << "quillet: \"" << unicode::printable(word)
         << "\" is not a command; see quillet --help\n";
  return kExitFailed;
}

}  // namespace quillet::cli

// `quillet completion bash|zsh|fish`: prints the completion script of that
// shell, made from the command table (cli/shell_completion.h). The
// package installs them; by hand, `source <(quillet completion bash)`.
#include <ostream>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/internal/shell_completion.h"

namespace quillet::cli {
namespace {

constexpr std::string_view kWord = "completion";

}  // namespace

int completion_command(const CommandLine& line, CommandIo& io) {
  const std::optional<std::string> script =
      completion_script(line.operands.front(), completion_table());
  if (!script) {
    refuse_command_line(io, kWord, "name one shell: bash, zsh or fish");
    return kExitFailed;
  }
  io.out << *script;
  return kExitSound;
}

}  // namespace quillet::cli

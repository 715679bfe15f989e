// `quillet completion bash|zsh|fish`: prints the completion script of that
// shell, made from the command table (cli/shell_completion.h). The
// package installs them; by hand, `source <(quillet completion bash)`.
#include <ostream>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/shell_completion.h"

namespace quillet::cli {
namespace {

constexpr std::string_view kWord = "completion";

constexpr std::string_view kHelp =
    "Usage: quillet completion bash|zsh|fish\n"
    "\n"
    "Prints the script that completes quillet's commands, options and their\n"
    "values in that shell, made from the program's own table of commands.\n"
    "The Debian package installs them where each shell looks; without it,\n"
    "load one for the shell running with\n"
    "\n"
    "    source <(quillet completion bash)\n"
    "\n"
    "or save it where the shell looks: for bash\n"
    "~/.local/share/bash-completion/completions/quillet, for zsh a file\n"
    "_quillet in a folder of $fpath, for fish\n"
    "~/.config/fish/completions/quillet.fish.\n"
    "\n"
    "Exit status: 0 when the script was printed, 2 for a shell it does not\n"
    "know or a wrong command line.\n";

}  // namespace

int completion_command(std::span<const std::string> given, CommandIo& io) {
  if (wants_help(given)) {
    io.out << kHelp;
    return kExitSound;
  }
  const std::optional<std::vector<std::string>> operands = operands_of(given, io, kWord);
  if (!operands) return kExitFailed;
  const std::optional<std::string> script =
      operands->size() == 1 ? completion_script(operands->front(), completion_table())
                            : std::nullopt;
  if (!script) {
    complain(io, kWord, "name one shell: bash, zsh or fish; see quillet completion --help");
    return kExitFailed;
  }
  io.out << *script;
  return kExitSound;
}

}  // namespace quillet::cli

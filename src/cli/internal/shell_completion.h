// The completion scripts of bash, zsh and fish for the program, made from
// a description of its command line: the program's own options, and for
// each command its word, summary, options (and what each one's value is)
// and operands. `quillet completion SHELL` prints them from the command
// table, and the package installs them where each shell looks, so a
// command or option added to the table is completed without more work.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::cli {

// What a shell offers for a value: nothing (a RIN, a name), files,
// folders, or the words given.
enum class Completes { nothing, file, folder, words };

struct CompletedOption {
  std::string name;   // "--rin"
  std::string alias;  // "-y", or empty
  bool takes_value = false;
  Completes value = Completes::nothing;
  std::vector<std::string> words;  // for Completes::words
};

struct CompletedOperand {
  std::string name;  // "DIR"
  Completes kind = Completes::nothing;
  bool optional = false;
  bool repeats = false;  // any number of them, the last operand only
};

struct CompletedCommand {
  std::string word;
  std::string summary;
  std::vector<CompletedOption> options;  // --help included
  std::vector<CompletedOperand> operands;
};

struct CompletionTable {
  std::string program;                           // "quillet"
  std::vector<CompletedOption> program_options;  // before any command word
  std::vector<CompletedCommand> commands;
};

// The shells completion_script knows.
inline constexpr std::string_view kCompletionShells[] = {"bash", "zsh", "fish"};

// The program's command line as the command table has it.
CompletionTable completion_table();

// The script for `shell`; nothing for a shell it does not know.
std::optional<std::string> completion_script(std::string_view shell, const CompletionTable& table);

}  // namespace quillet::cli

// The command table as the completion scripts take it
// (cli/shell_completion.h): every command's word, summary, options with
// what their values are, and operands; --help for every command.
#include <string>

#include "cli/command_table.h"
#include "cli/internal/shell_completion.h"

namespace quillet::cli {
namespace {

// Numbers and free text give nothing to offer, as do options without a value.
Completes completes(ValueKind kind) {
  switch (kind) {
    case ValueKind::file: return Completes::file;
    case ValueKind::folder: return Completes::folder;
    case ValueKind::choice: return Completes::words;
    case ValueKind::none:
    case ValueKind::number:
    case ValueKind::text: break;
  }
  return Completes::nothing;
}

// An option takes a value when the table describes one, whatever its kind: --json has "" and takes
// none, --born has "a year or FROM-TO" and takes one.
CompletedOption completed(const KnownOption& o) {
  CompletedOption c;
  c.name = o.name;
  c.alias = o.alias;
  c.takes_value = !o.value.empty();
  c.value = completes(o.kind);
  for (const std::string_view word : o.choices) c.words.emplace_back(word);
  return c;
}

// Count::one sets neither flag, which leaves the operand needed exactly once.
CompletedOperand completed(const Operand& o) {
  CompletedOperand c;
  c.name = o.name;
  c.kind = completes(o.kind);
  c.optional = o.count == Operand::Count::optional;
  c.repeats = o.count == Operand::Count::any;
  return c;
}

}  // namespace

// Keeps the table's order for the commands and, within each, for options and operands.
CompletionTable completion_table() {
  CompletionTable t;
  t.program = "quillet";
  for (const KnownOption& o : program_options()) t.program_options.push_back(completed(o));
  for (const Command& command : command_table()) {
    CompletedCommand c;
    c.word = command.word;
    c.summary = command.summary;
    // No command's own list holds --help, since run_command answers it before the options are
    // split. program_options() has it already.
    c.options.push_back(completed(kHelpOption));
    for (const KnownOption& o : command.options) c.options.push_back(completed(o));
    for (const Operand& o : command.operands) c.operands.push_back(completed(o));
    t.commands.push_back(std::move(c));
  }
  return t;
}

}  // namespace quillet::cli

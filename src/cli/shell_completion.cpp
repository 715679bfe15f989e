/*
 * Turns a table of commands, options and operands into the text of a completion script for bash,
 * zsh or fish. completion_script picks one writer per shell; each writer walks the same
 * CompletionTable and builds its script by appending to a string, with no state kept between
 * calls. What a value or operand may be is translated once per shell, by bash_offer, zsh_action
 * and fish_value, so a new kind of Completes needs a case in all three. The bash script works out
 * by itself which operand is being typed, the zsh script leaves that to _arguments, and the fish
 * script does not tell places apart.
 */
#include "cli/internal/shell_completion.h"

namespace quillet::cli {
namespace {

// Every word of the table is a command word, an option or a choice: no
// quote or blank in them. Summaries go between single quotes.
std::string single_quoted(std::string_view text) {
  std::string s = "'";
  for (const char c : text) {
    if (c == '\'') {
      // A shell can't escape a quote inside single quotes, so this closes the string, adds an
      // escaped quote and opens it again: it's becomes 'it'\''s'.
      s += "'\\''";
    } else {
      s += c;
    }
  }
  return s + "'";
}

// The separator goes in only once something has been written, so an empty list gives an empty
// string and there is none at either end.
std::string joined(const std::vector<std::string>& words, std::string_view between = " ") {
  std::string s;
  for (const std::string& w : words) s += (s.empty() ? "" : std::string(between)) + w;
  return s;
}

std::vector<std::string> option_names(const std::vector<CompletedOption>& options) {
  std::vector<std::string> names;
  for (const CompletedOption& o : options) {
    names.push_back(o.name);
    if (!o.alias.empty()) names.push_back(o.alias);
  }
  return names;
}

// ---- bash: one function; for each command its options, the options that
// take a value and what an operand in each place is.

std::string bash_offer(Completes kind, const std::vector<std::string>& words) {
  switch (kind) {
    case Completes::file: return "COMPREPLY=($(compgen -f -- \"$cur\"))";
    case Completes::folder: return "COMPREPLY=($(compgen -d -- \"$cur\"))";
    case Completes::words:
      return "COMPREPLY=($(compgen -W " + single_quoted(joined(words)) + " -- \"$cur\"))";
    // A kind with nothing to offer still yields a statement that empties COMPREPLY, so the case
    // branch around it is never left without a command.
    case Completes::nothing: break;
  }
  return "COMPREPLY=()";
}

// Branches for a case on the word before the cursor. Each one returns, since that word wants a
// value and neither option names nor operands may be offered in its place.
std::string bash_value_cases(const std::vector<CompletedOption>& options) {
  std::string s;
  for (const CompletedOption& o : options) {
    if (!o.takes_value) continue;
    s += "        " + o.name + (o.alias.empty() ? "" : "|" + o.alias) + ") " +
         bash_offer(o.value, o.words) + "; return ;;\n";
  }
  return s;
}

std::string bash_command(const CompletedCommand& c) {
  std::string s = "    " + c.word + ")\n      case \"$prev\" in\n" + bash_value_cases(c.options);
  s += "      esac\n";
  // Comes after the check for an option's value, so a value that starts with a dash is not taken
  // for an option.
  s += "      if [[ $cur == -* ]]; then\n        COMPREPLY=($(compgen -W " +
       single_quoted(joined(option_names(c.options))) +
       " -- \"$cur\"))\n        return\n      fi\n";
  std::vector<std::string> valued;
  for (const CompletedOption& o : c.options) {
    if (!o.takes_value) continue;
    valued.push_back(o.name);
    if (!o.alias.empty()) valued.push_back(o.alias);
  }
  // The blanks at both ends let the script look for " --rin " as a whole word; without them --rin
  // would also be found inside --rins. With no such options the list is only blanks and matches no
  // option.
  s += "      _quillet_operand " + single_quoted(" " + joined(valued) + " ") + "\n";
  s += "      case $operand in\n";
  for (std::size_t i = 0; i < c.operands.size(); ++i) {
    const CompletedOperand& o = c.operands[i];
    // The shell takes the first branch that fits, so a repeating operand, written as *, has to be
    // the last: it would hide those after it. A place beyond the last operand fits no branch and
    // offers nothing.
    const std::string place = o.repeats ? "*" : std::to_string(i);
    s += "        " + place + ") " + bash_offer(o.kind, {}) + " ;;\n";
  }
  s += "      esac\n      ;;\n";
  return s;
}

std::string bash_script(const CompletionTable& t) {
  std::vector<std::string> first;
  for (const CompletedCommand& c : t.commands) first.push_back(c.word);
  for (const std::string& o : option_names(t.program_options)) first.push_back(o);
  std::string s =
      "# bash completion for " + t.program + " (made by: " + t.program + " completion bash)\n";
  s += "# The place among the operands of the word being completed, in $operand,\n"
       "# counting from 0 and skipping options and the values of those given.\n";
  // Starts at 2 to pass over the program and the command, and stops before the word under the
  // cursor. After a command, "--opt v dir" skips v along with --opt and counts dir, so the next
  // word is in place 1. A lone - counts as an operand, as does everything after --. The result
  // reaches the caller through its local variable operand, which bash lets a called function set.
  s += "_quillet_operand() {\n"
       "  local i word ended=0\n"
       "  operand=0\n"
       "  for ((i = 2; i < COMP_CWORD; i++)); do\n"
       "    word=${COMP_WORDS[i]}\n"
       "    if ((ended)) || [[ $word != -* || $word == - ]]; then\n"
       "      ((operand++))\n"
       "    elif [[ $word == -- ]]; then\n"
       "      ended=1\n"
       "    elif [[ $word != *=* && $1 == *\" $word \"* ]]; then\n"
       "      ((i++))\n"
       "    fi\n"
       "  done\n"
       "}\n";
  s += "_quillet() {\n"
       "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} operand\n"
       "  COMPREPLY=()\n"
       "  if ((COMP_CWORD == 1)); then\n"
       "    COMPREPLY=($(compgen -W " +
       single_quoted(joined(first)) +
       " -- \"$cur\"))\n"
       "    return\n"
       "  fi\n"
       "  case ${COMP_WORDS[1]} in\n";
  for (const CompletedCommand& c : t.commands) s += bash_command(c);
  // Reached when the first word after the program is itself an option, so only the program's own
  // options are offered.
  s += "    -*)\n      case \"$prev\" in\n" + bash_value_cases(t.program_options) +
       "      esac\n"
       "      COMPREPLY=($(compgen -W " +
       single_quoted(joined(option_names(t.program_options))) +
       " -- \"$cur\"))\n"
       "      ;;\n"
       "  esac\n"
       "}\n"
       "complete -F _quillet " +
       t.program + "\n";
  return s;
}

// ---- zsh: _arguments for the program and for each command.

// What zsh's _arguments takes between brackets and after colons.
std::string zsh_escaped(std::string_view text) {
  std::string s;
  for (const char c : text) {
    if (c == ':' || c == '[' || c == ']' || c == '\\') s += '\\';
    s += c;
  }
  return s;
}

std::string zsh_action(Completes kind, const std::vector<std::string>& words) {
  switch (kind) {
    case Completes::file: return "_files";
    case Completes::folder: return "_files -/";
    case Completes::words: return "(" + joined(words) + ")";
    case Completes::nothing: break;
  }
  // A single blank tells _arguments that a value belongs here but that there is nothing to list.
  return " ";
}

std::string zsh_option_specs(const std::vector<CompletedOption>& options) {
  std::string s;
  for (const CompletedOption& o : options) {
    std::vector<std::string> names = {o.name};
    if (!o.alias.empty()) names.push_back(o.alias);
    for (const std::string& n : names) {
      // The alias gets a spec of its own under the long name's label: --out with alias -o, taking
      // a file, gives '--out=:out:_files' and '-o=:out:_files'. Cutting two characters off relies
      // on every name starting with two dashes.
      const std::string described = o.takes_value ? n + "=:" + zsh_escaped(o.name.substr(2)) + ":" +
                                                        zsh_action(o.value, o.words)
                                                  : n;
      s += " \\\n        " + single_quoted(described);
    }
  }
  return s;
}

std::string zsh_operand_specs(const std::vector<CompletedOperand>& operands) {
  std::string s;
  for (const CompletedOperand& o : operands) {
    // One colon marks an operand that must be given, two an optional one, and *: all that remain;
    // repeating wins over optional.
    const std::string lead = o.repeats ? "*:" : (o.optional ? "::" : ":");
    s += " \\\n        " + single_quoted(lead + zsh_escaped(o.name) + ":" + zsh_action(o.kind, {}));
  }
  return s;
}

std::string zsh_script(const CompletionTable& t) {
  // zsh's compinit looks for #compdef on the first line of the file, so nothing may be written
  // before it.
  std::string s = "#compdef " + t.program + "\n# zsh completion for " + t.program +
                  " (made by: " + t.program + " completion zsh)\n";
  s += "_quillet() {\n  local -a commands\n  commands=(\n";
  for (const CompletedCommand& c : t.commands) {
    s += "    " + single_quoted(c.word + ":" + zsh_escaped(c.summary)) + "\n";
  }
  // zsh counts words from 1, so CURRENT is 2 at the first word after the program. The command is
  // saved before shift drops the program's name, and CURRENT goes down with it, so that _arguments
  // sees the command as word 1 and counts operands from there.
  s += "  )\n"
       "  if ((CURRENT == 2)); then\n"
       "    _describe command commands\n"
       "    _arguments" +
       zsh_option_specs(t.program_options) +
       "\n"
       "    return\n"
       "  fi\n"
       "  local word=$words[2]\n"
       "  shift words\n"
       "  ((CURRENT--))\n"
       "  case $word in\n";
  for (const CompletedCommand& c : t.commands) {
    s += "    " + c.word + ")\n      _arguments -s" + zsh_option_specs(c.options) +
         zsh_operand_specs(c.operands) + "\n      ;;\n";
  }
  // The closing call answers the request that made zsh load the file, which would otherwise only
  // define the function.
  s += "    -*)\n      _arguments" + zsh_option_specs(t.program_options) +
       "\n      ;;\n  esac\n}\n_quillet \"$@\"\n";
  return s;
}

// ---- fish: one complete line per word, command and option.

std::string fish_value(Completes kind, const std::vector<std::string>& words) {
  switch (kind) {
    case Completes::file: return " -r -F";
    case Completes::folder: return " -x -a '(__fish_complete_directories)'";
    case Completes::words: return " -x -a " + single_quoted(joined(words));
    case Completes::nothing: break;
  }
  return " -x";
}

std::string fish_options(const std::string& head, const std::vector<CompletedOption>& options) {
  std::string s;
  for (const CompletedOption& o : options) {
    s += head + " -l " + o.name.substr(2);
    // fish's -s takes a single letter, so only an alias such as -o is passed on; a longer one is
    // left out.
    if (o.alias.size() == 2) s += " -s " + o.alias.substr(1);
    if (o.takes_value) s += fish_value(o.value, o.words);
    s += "\n";
  }
  return s;
}

std::string fish_script(const CompletionTable& t) {
  const std::string c = "complete -c " + t.program;
  std::string s =
      "# fish completion for " + t.program + " (made by: " + t.program + " completion fish)\n";
  // Turns file names off for the whole program; the commands that take files turn them on again
  // below with -F.
  s += c + " -f\n";
  for (const CompletedCommand& cmd : t.commands) {
    s +=
        c + " -n __fish_use_subcommand -a " + cmd.word + " -d " + single_quoted(cmd.summary) + "\n";
  }
  s += fish_options(c + " -n __fish_use_subcommand", t.program_options);
  for (const CompletedCommand& cmd : t.commands) {
    const std::string head = c + " -n '__fish_seen_subcommand_from " + cmd.word + "'";
    s += fish_options(head, cmd.options);
    bool files = false;
    bool folders = false;
    for (const CompletedOperand& o : cmd.operands) {
      files = files || o.kind == Completes::file;
      folders = folders || o.kind == Completes::folder;
    }
    // File completion lists folders too, so a command that takes both needs only the first branch.
    if (files) {
      s += head + " -F\n";
    } else if (folders) {
      s += head + " -a '(__fish_complete_directories)'\n";
    }
  }
  return s;
}

}  // namespace

// The shell's name must match exactly, in lower case; any other gives nullopt, which the caller
// has to handle.
std::optional<std::string> completion_script(std::string_view shell, const CompletionTable& table) {
  if (shell == "bash") return bash_script(table);
  if (shell == "zsh") return zsh_script(table);
  if (shell == "fish") return fish_script(table);
  return std::nullopt;
}

}  // namespace quillet::cli

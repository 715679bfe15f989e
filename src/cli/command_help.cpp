#include "cli/command_help.h"

#include <algorithm>

namespace quillet::cli {
namespace {

constexpr std::string_view kUsage = "Usage: ";
constexpr std::string_view kIndent = "       ";  // as wide as "Usage: "

// The program's usage before the commands' and after them; between the
// two, the sentence that names each command with its summary.
constexpr std::string_view kProgramForms =
    "Usage: quillet [--no-backup | --keep N]\n"
    "       quillet --help | --version\n";
constexpr std::string_view kProgramAbout =
    "Adds the lines of a text file to the notes of individuals in a PAF 2.x\n"
    "database (INDIV2.DAT, NAME2.DAT, MARR2.DAT and NOTES2.DAT in one\n"
    "directory). Run it in a terminal of at least 80 x 25 characters:\n"
    "\n"
    "    quillet\n"
    "\n";
constexpr std::string_view kScreens =
    "The screens ask for the directory of the PAF files, the text file and "
    "whether the text goes to one individual, a group of RINs or everyone. "
    "The commands do the same without screens: ";
constexpr std::string_view kProgramOptionsText =
    "\n"
    "  --no-backup  do not copy the files a run changes into quillet-backups/\n"
    "  --keep N     keep the N latest backups, each run's own among them (all:\n"
    "               every one); default QUILLET_KEEP, else 5\n"
    "  --help       show this text and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "More: man quillet, and README.md in the source.\n";
// The width the program's usage wraps its sentences to.
constexpr std::size_t kProseWidth = 70;
// A blank that does not end a line.
constexpr char kKeep = '\x01';

// The forms of `command`, each line after `first` or kIndent.
std::string forms_text(const Command& command, std::string_view first) {
  const std::string head = "quillet " + std::string(command.word) + " ";
  const std::string under(kIndent.size() + head.size(), ' ');
  std::string s;
  for (const std::string_view form : command.forms) {
    s += s.empty() ? first : kIndent;
    s += head;
    for (const char c : form) {
      s += c;
      if (c == '\n') s += under;
    }
    s += '\n';
  }
  return s;
}

}  // namespace

std::string command_usage(const Command& command) { return forms_text(command, kUsage); }

std::string command_help(const Command& command) {
  return command_usage(command) + "\n" + std::string(command.help);
}

std::string program_usage() {
  std::string s(kProgramForms);
  for (const Command& c : command_table()) s += forms_text(c, kIndent);
  s += "\n";
  s += kProgramAbout;
  // A command in quotes is not broken across two lines: its blanks are
  // kKeep until the lines are made.
  std::string sentence(kScreens);
  const std::span<const Command> commands = command_table();
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (i > 0) sentence += i + 1 == commands.size() ? ", and " : ", ";
    sentence += "'quillet" + std::string(1, kKeep) + std::string(commands[i].word) + "' ";
    sentence += commands[i].summary;
  }
  sentence +=
      ". See 'quillet" + std::string(1, kKeep) + "COMMAND" + std::string(1, kKeep) + "--help'.";
  std::string lines = wrapped(sentence, kProseWidth);
  std::replace(lines.begin(), lines.end(), kKeep, ' ');
  s += lines;
  s += kProgramOptionsText;
  return s;
}

std::string wrapped(std::string_view text, std::size_t width) {
  std::string s;
  std::size_t line = 0;  // the characters on the line under way
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    if (!word.empty()) {
      if (line > 0 && line + 1 + word.size() > width) {
        s += '\n';
        line = 0;
      }
      if (line > 0) {
        s += ' ';
        ++line;
      }
      s += word;
      line += word.size();
    }
    start = end + 1;
  }
  if (line > 0) s += '\n';
  return s;
}

}  // namespace quillet::cli

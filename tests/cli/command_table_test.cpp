// The table of commands: the usage and every --help it gives fit an
// 80-column terminal and name what the table holds; every command's
// command line is split by the one parser, its mistakes told in the same
// words and with the same exit status, quillet resume's too; the man page
// and the README name every command and option the table holds.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include <algorithm>
#include <filesystem>

#include "cli/command_help.h"
#include "cli/command_run.h"
#include "cli/command_table.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"
#include "text/text_decoder.h"

namespace quillet::testing {
namespace {

using cli::Command;
using cli::command_table;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The words of `text` that start with "-" and name an option ("--rin",
// "-y"), without what encloses them ("[--yes]", "--all)", "--rin,").
std::set<std::string> options_named(const std::string& text) {
  std::set<std::string> names;
  const std::string ends = " \n[]()|,;.:'";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool starts = text[i] == '-' && (i == 0 || ends.find(text[i - 1]) != std::string::npos);
    if (!starts || i + 1 == text.size() || !(text[i + 1] == '-' || std::isalpha(text[i + 1]))) {
      continue;
    }
    std::size_t end = i + 1;
    while (end < text.size() && (std::isalnum(text[end]) || text[end] == '-')) ++end;
    names.insert(text.substr(i, end - i));
    i = end;
  }
  return names;
}

// Every line a user reads in the usage and in each command's --help, as
// the program prints them.
TEST(CommandTable, EveryHelpLineFitsEightyColumns) {
  std::vector<std::pair<std::string, std::string>> texts = {
      {"quillet --help", cli::program_usage()}};
  for (const Command& c : command_table()) {
    const CommandResult r = run_cli({std::string(c.word), "--help"});
    EXPECT_EQ(r.status, 0) << c.word;
    EXPECT_EQ(r.err, "") << c.word;
    texts.emplace_back("quillet " + std::string(c.word) + " --help", r.out);
  }
  for (const auto& [what, text] : texts) {
    ASSERT_FALSE(text.empty()) << what;
    EXPECT_EQ(text.back(), '\n') << what;
    for (const std::string& line : lines_of(text)) {
      // Characters, not bytes: a help may name André.
      const auto characters = std::count_if(line.begin(), line.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      });
      EXPECT_LE(characters, 80) << what << ":\n" << line;
      EXPECT_FALSE(line.ends_with(" ")) << what << ":\n" << line;
    }
  }
}

// The usage lists each command as its own --help starts, says what each
// does, and names no command the table does not hold; an unknown word is
// refused with the same commands.
TEST(CommandTable, TheUsageAndAnUnknownWordNameTheCommandsOfTheTable) {
  const std::string usage = cli::program_usage();
  ASSERT_TRUE(
      usage.starts_with("Usage: quillet [--no-backup | --keep N]\n       quillet --help | "
                        "--version\n"))
      << usage;
  std::set<std::string> listed;
  for (const std::string& line : lines_of(usage)) {
    const std::string head = "       quillet ";
    if (line.starts_with(head) && std::islower(line[head.size()])) {
      listed.insert(line.substr(head.size(), line.find(' ', head.size()) - head.size()));
    }
  }
  std::set<std::string> words;
  std::string flowing;  // the usage with its lines run together
  for (const std::string& line : lines_of(usage)) flowing += line + " ";
  std::string commands;
  for (const Command& c : command_table()) {
    words.insert(std::string(c.word));
    commands += (commands.empty() ? "" : ", ") + std::string(c.word);
    const std::string own = run_cli({std::string(c.word), "-h"}).out;
    const std::string forms = own.substr(0, own.find("\n\n") + 1);
    ASSERT_TRUE(forms.starts_with("Usage: quillet " + std::string(c.word) + " ")) << own;
    EXPECT_NE(usage.find("       " + forms.substr(7)), std::string::npos)
        << c.word << "'s usage is not the program's:\n"
        << forms;
    EXPECT_NE(flowing.find("'quillet " + std::string(c.word) + "' " + std::string(c.summary)),
              std::string::npos)
        << c.word << " in\n"
        << usage;
  }
  EXPECT_EQ(listed, words);

  const CommandResult r = run_cli({"frobnicate", "--help"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "quillet: \"frobnicate\" is not a command (" + commands + "); see quillet --help\n");
}

// What a shell's completion will read: every option of a command is in
// its help, every option its usage names is one it takes, a value is
// described exactly when there is one, and the words of a choice are
// those its command takes.
TEST(CommandTable, EachCommandsOptionsAreThoseItsHelpNames) {
  std::set<std::string> words;
  for (const Command& c : command_table()) {
    SCOPED_TRACE(c.word);
    EXPECT_TRUE(words.insert(std::string(c.word)).second) << "a word given twice";
    EXPECT_NE(c.run, nullptr);
    EXPECT_FALSE(c.operands.empty());
    const std::string help = cli::command_help(c);
    const std::set<std::string> help_option = {std::string(cli::kHelpOption.name),
                                               std::string(cli::kHelpOption.alias)};
    std::set<std::string> taken = help_option;
    for (const cli::KnownOption& o : c.options) {
      SCOPED_TRACE(o.name);
      EXPECT_TRUE(taken.insert(std::string(o.name)).second) << "an option given twice";
      if (!o.alias.empty()) {
        EXPECT_TRUE(taken.insert(std::string(o.alias)).second);
      }
      EXPECT_EQ(o.value.empty(), o.kind == cli::ValueKind::none);
      EXPECT_EQ(o.choices.empty(), o.kind != cli::ValueKind::choice);
      for (const std::string_view choice : o.choices) {
        EXPECT_NE(help.find(choice), std::string::npos) << choice;
      }
    }
    const std::set<std::string> in_help = options_named(std::string(c.help));
    for (const std::string& o : taken) {
      if (help_option.count(o) == 0) {
        EXPECT_EQ(in_help.count(o), 1u) << o << " is not in its help";
      }
    }
    for (const std::string& o : options_named(cli::command_usage(c))) {
      EXPECT_EQ(taken.count(o), 1u) << o << " is in its usage, but not an option of it";
    }
  }
  const cli::KnownOption* encoding = nullptr;
  for (const cli::KnownOption& o : cli::command_named("add")->options) {
    if (o.name == "--encoding") encoding = &o;
  }
  ASSERT_NE(encoding, nullptr);
  for (const std::string_view name : encoding->choices) {
    EXPECT_TRUE(text::parse_text_encoding(name)) << name;
  }
}

// The one parser, for every command alike: an unknown option, an option
// of another command, a value given to a flag, too few or too many
// operands are each told in one line that points to the command's help,
// with status 2 and nothing printed; --help wins over any mistake; and
// "--" ends the options of quillet resume as of every other command.
TEST(CommandTable, EveryCommandLineMistakeIsToldTheSameWay) {
  TempDir dir;
  PafFixture db;
  db.individual("SMITH", "John");
  db.write(dir.str());
  const std::string db_dir = dir.str();
  for (const Command& c : command_table()) {
    const std::string word(c.word);
    const std::string see = "; see quillet " + word + " --help\n";
    const CommandResult unknown = run_cli({word, db_dir, "--bogus"});
    EXPECT_EQ(unknown.status, 2) << word;
    EXPECT_EQ(unknown.out, "") << word;
    EXPECT_EQ(unknown.err, "quillet " + word + ": unknown option --bogus" + see);
    const CommandResult help = run_cli({word, "--bogus", "--help"});
    EXPECT_EQ(help.status, 0) << word;
    EXPECT_EQ(help.out, cli::command_help(c)) << word;
    EXPECT_EQ(help.err, "") << word;
  }
  struct Case {
    std::vector<std::string> args;  // "DB" stands for the fixture's folder
    int status;
    std::string out;  // the start of standard output
    std::string err;  // all of standard error
  } cases[] = {
      {{"resume", "--bogus"},
       2,
       "",
       "quillet resume: unknown option --bogus; see quillet resume --help\n"},
      {{"resume", "--", "DB"}, 0, "Nothing to resume in DB: ", ""},
      {{"resume", "DB", "--"}, 0, "Nothing to resume in DB: ", ""},
      {{"resume", "-h"},
       0,
       "Usage: quillet resume DIR [--keep N] [--dry-run]\n\nFinishes the latest run",
       ""},
      {{"resume"},
       2,
       "",
       "quillet resume: one database directory is needed; see quillet resume --help\n"},
      {{"resume", "DB", "DB"},
       2,
       "",
       "quillet resume: one database directory is needed; see quillet resume --help\n"},
      {{"resume", "--yes", "DB"},
       2,
       "",
       "quillet resume: unknown option --yes; see quillet resume --help\n"},
      {{"undo", "--", "DB", "DB"},
       2,
       "",
       "quillet undo: one database directory is needed; see quillet undo --help\n"},
      {{"check", "--all", "DB"},
       2,
       "",
       "quillet check: unknown option --all; see quillet check --help\n"},
      {{"check"},
       2,
       "",
       "quillet check: one database directory is needed; see quillet check --help\n"},
      {{"notes"},
       2,
       "",
       "quillet notes: a database directory is needed; see quillet notes --help\n"},
      {{"find", "DB"},
       2,
       "",
       "quillet find: a database directory and a surname are needed; see quillet find --help\n"},
      {{"find", "DB", "SMITH", "--tsv=yes"},
       2,
       "",
       "quillet find: --tsv takes no value; see quillet find --help\n"},
      {{"find", "DB", " "}, 2, "", "quillet find: the surname is empty; see quillet find --help\n"},
      {{"find", "DB", "--", "--tsv"}, 1, "", "quillet find: no individual in DB is named --tsv\n"},
      {{"add", "DB", "--map"}, 2, "", "quillet add: --map needs a file; see quillet add --help\n"},
      {{"add", "DB", "--encoding", "x", "--all"},
       2,
       "",
       "quillet add: a database directory and a text file are needed; see quillet add --help\n"},
  };
  for (Case& c : cases) {
    for (std::string* text : {&c.out, &c.err}) {
      // Search on after each replacement: the folder's name may hold "DB".
      for (std::size_t at = text->find("DB"); at != std::string::npos;
           at = text->find("DB", at + db_dir.size())) {
        text->replace(at, 2, db_dir);
      }
    }
    for (std::string& arg : c.args) {
      if (arg == "DB") arg = db_dir;
    }
    const CommandResult r = run_cli(c.args);
    std::string line;
    for (const std::string& arg : c.args) line += " " + arg;
    EXPECT_EQ(r.status, c.status) << line;
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << line;
    if (c.out.empty()) {
      EXPECT_EQ(r.out, "") << line;
    }
    EXPECT_EQ(r.err, c.err) << line;
  }
}

// A name as roff writes it in the man page: each hyphen escaped.
std::string in_roff(std::string_view name) {
  std::string s;
  for (const char c : name) s += c == '-' ? std::string("\\-") : std::string(1, c);
  return s;
}

// The man page and the README describe what the table holds: each
// command under its word, each option and its short alias.
TEST(CommandTable, TheManPageAndTheReadmeNameEveryCommandAndOption) {
  const std::filesystem::path source = QUILLET_SOURCE_DIR;
  const std::string man = read_file((source / "docs" / "quillet.1").string());
  const std::string readme = read_file((source / "README.md").string());
  const std::string synopsis = man.substr(0, man.find(".SH DESCRIPTION"));
  for (const Command& c : command_table()) {
    const std::string word(c.word);
    EXPECT_NE(synopsis.find(".B quillet " + word + "\n"), std::string::npos) << word;
    EXPECT_NE(man.find(".BI \"" + word + " "), std::string::npos) << word << " in COMMANDS";
    EXPECT_NE(readme.find("### `quillet " + word + " "), std::string::npos) << word;
    for (const cli::KnownOption& o : c.options) {
      for (const std::string_view name : {o.name, o.alias}) {
        if (name.empty()) continue;
        EXPECT_NE(man.find(in_roff(name)), std::string::npos) << word << " " << name;
        EXPECT_NE(readme.find("`" + std::string(name)), std::string::npos) << word << " " << name;
      }
    }
  }
}

}  // namespace
}  // namespace quillet::testing

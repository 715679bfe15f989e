// The bash completion script as bash runs it: what a <TAB> offers after
// each shape of command line, from a small table of commands (an option
// taking a choice, one taking a file, one taking a number, operands that
// are a folder and then a file). The program's own table is completed by
// the package's check (scripts/check-package).
#include "cli/internal/shell_completion.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "support/temp_dir.h"

namespace quillet::cli {
namespace {

CompletionTable small_table() {
  CompletedOption encoding{"--encoding", "", true, Completes::words, {"utf-8", "utf-16", "cp437"}};
  CompletedOption map{"--map", "", true, Completes::file, {}};
  CompletedOption rin{"--rin", "", true, Completes::nothing, {}};
  CompletedOption yes{"--yes", "-y", false, Completes::nothing, {}};
  CompletedCommand add{"add", "adds a text", {encoding, map, rin, yes}, {}};
  add.operands = {{"DIR", Completes::folder, false, false},
                  {"TEXTFILE", Completes::file, true, false}};
  CompletedCommand undo{
      "undo", "puts back the files", {yes}, {{"DIR", Completes::folder, false, false}}};
  CompletionTable t;
  t.program = "quillet";
  t.program_options = {{"--help", "-h", false, Completes::nothing, {}},
                       {"--keep", "", true, Completes::words, {"all"}}};
  t.commands = {add, undo};
  return t;
}

// What bash offers for the words typed, the last one being completed, in
// order and each followed by a blank.
std::string offered(const std::string& script, const std::vector<std::string>& words) {
  std::string command =
      "bash -c 'source \"$0\"; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _quillet; "
      "for w in $(printf \"%s\\n\" \"${COMPREPLY[@]}\" | sort); do printf \"%s \" \"$w\"; done' " +
      script;
  for (const std::string& w : words) command += " \"" + w + "\"";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>&1").c_str(), "r"), ::pclose);
  std::string out;
  std::array<char, 256> buffer{};
  while (pipe && std::fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) {
    out += buffer.data();
  }
  return out;
}

TEST(ShellCompletion, BashOffersWhatEachPlaceTakes) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.file("sub"));
  testing::write_file(dir.file("sfile"), "x");
  const std::string script = dir.file("quillet.bash");
  testing::write_file(script, *completion_script("bash", small_table()));
  const std::string d = dir.str() + "/";
  const std::string s = d + "s";
  const std::string both = d + "sfile " + d + "sub ";
  struct Case {
    std::vector<std::string> words;
    std::string offered;
  } cases[] = {
      {{"quillet", "a"}, "add "},
      {{"quillet", ""}, "--help --keep -h add undo "},
      {{"quillet", "--keep", ""}, "all "},
      {{"quillet", "add", "--"}, "--encoding --map --rin --yes "},
      {{"quillet", "add", "-"}, "--encoding --map --rin --yes -y "},
      {{"quillet", "add", "--encoding", "u"}, "utf-16 utf-8 "},
      {{"quillet", "add", "--rin", ""}, ""},
      {{"quillet", "add", s}, d + "sub "},                // DIR: folders only
      {{"quillet", "add", "--rin", "5", s}, d + "sub "},  // past an option's value
      {{"quillet", "add", "-y", s}, d + "sub "},          // past a flag
      {{"quillet", "add", d, s}, both},                   // TEXTFILE
      {{"quillet", "add", "--map", s}, both},             // an option's file
      {{"quillet", "add", "--", d, s}, both},             // after --
      {{"quillet", "undo", d, s}, ""},                    // no second operand
  };
  for (const Case& c : cases) {
    std::string typed;
    for (const std::string& w : c.words) typed += "[" + w + "]";
    EXPECT_EQ(offered(script, c.words), c.offered) << typed;
  }
}

TEST(ShellCompletion, EveryShellHasItsScriptAndNoOtherIs) {
  const CompletionTable t = small_table();
  EXPECT_NE(completion_script("zsh", t)->find("#compdef quillet"), std::string::npos);
  EXPECT_NE(
      completion_script("fish", t)->find("complete -c quillet -n __fish_use_subcommand -a add"),
      std::string::npos);
  EXPECT_NE(completion_script("bash", t)->find("complete -F _quillet quillet"), std::string::npos);
  EXPECT_FALSE(completion_script("tcsh", t));
}

}  // namespace
}  // namespace quillet::cli

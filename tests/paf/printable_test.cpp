// Paths and names from outside, as the terminal is given them: escaped
// controls, and words a shell takes back unchanged.
#include "paf/printable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace quillet::paf {
namespace {

// A well-formed character that must not reach the terminal becomes one '?' whatever its length, so
// the three bytes of U+202E give one; malformed input gives one per byte, so the overlong C0 AF
// gives two.
TEST(Printable, ControlsAndStrayBytesAreEscapedAndTheRestKept) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain/path.txt", "plain/path.txt"},
      {"Andr\xc3\xa9 LAVOIE", "Andr\xc3\xa9 LAVOIE"},
      {"evil\x1b]0;PWNED\a\x1b[2J.txt", "evil\\e]0;PWNED\\a\\e[2J.txt"},
      {"tab\there\nline\r", "tab\\there\\nline\\r"},
      {std::string("nul\0del\x7f", 8), "nul?del?"},
      {"c1 \xc2\x9b csi", "c1 ? csi"},
      {"stray \xe9 byte, cut \xc3", "stray ? byte, cut ?"},
      {"overlong \xc0\xaf", "overlong ??"},
      {"bidi \xe2\x80\xae turned", "bidi ? turned"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printable(c.text), c.shown) << c.text;
    // A second pass must change nothing, so a backslash written by the first is not escaped again.
    EXPECT_EQ(printable(printable(c.text)), c.shown) << c.text;
  }
}

TEST(Printable, AShellWordIsQuotedOnlyWhereItMustBe) {
  struct Case {
    std::string text;
    std::string word;
  };
  const Case cases[] = {
      {"pafdb/NOTES.TXT", "pafdb/NOTES.TXT"},
      {"", "''"},
      {"My Family", "'My Family'"},
      {"it's", "'it'\\''s'"},
      {"$HOME `x` *", "'$HOME `x` *'"},
      {"Andr\xc3\xa9", "'Andr\xc3\xa9'"},
      {"evil\x1b[2J.txt", "'evil'$'\\e''[2J.txt'"},
      {"a\xe9z", "'a'$'\\351''z'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell_quoted(c.text), c.word) << c.text;
    // The quoted word holds nothing that printable would alter, so it can be shown on a terminal
    // and still be pasted back whole.
    EXPECT_EQ(printable(shell_quoted(c.text)), shell_quoted(c.text)) << c.text;
  }
  // A leading dash gets ./ in front, inside any quotes, so that a command does not take the path
  // for an option.
  EXPECT_EQ(shell_path("-rf"), "./-rf");
  EXPECT_EQ(shell_path("-my notes"), "'./-my notes'");
  EXPECT_EQ(shell_path("/tmp/-x"), "/tmp/-x");
}

// What a shell makes of the quoted word is the text, byte for byte (bash:
// $'...' is not in every /bin/sh).
TEST(Printable, TheShellGivesBackTheExactText) {
  for (const std::string& text : {std::string("it's \"here\" $x"), std::string("a\x1b[2Jb\xe9"),
                                  std::string("line\nbreak"), std::string("\xe2\x80\xae")}) {
    // Quoted twice: the inner call protects the text from bash, the outer one makes the whole
    // printf command a single word for the shell that popen starts.
    const std::string command = "bash -c " + shell_quoted("printf %s " + shell_quoted(text));
    FILE* shell = ::popen(command.c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string got;
    char buf[256];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, shell)) > 0;) got.append(buf, n);
    ASSERT_EQ(::pclose(shell), 0) << command;
    EXPECT_EQ(got, text) << command;
  }
}

}  // namespace
}  // namespace quillet::paf

// What the tool prints of a name from outside: control characters escaped
// as ls shows them, and a word quoted so that pasting it into a shell gives
// back exactly the name.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "unicode/printable.h"

namespace quillet::unicode {
namespace {

TEST(Printable, EscapesWhatATerminalWouldObey) {
  struct Case {
    std::string text;
    std::string shown;
    std::string quoted;
  } cases[] = {
      {"db/INDIV2.DAT", "db/INDIV2.DAT", "db/INDIV2.DAT"},
      {"", "", "''"},
      {"dos\\", "dos\\", "'dos\\'"},
      {"my notes.txt", "my notes.txt", "'my notes.txt'"},
      {"O'Neil", "O'Neil", "'O'\\''Neil'"},
      {"'", "'", "\\'"},
      {"H\xC3\xA9l\xC3\xA8ne", "H\xC3\xA9l\xC3\xA8ne", "'H\xC3\xA9l\xC3\xA8ne'"},
      // The window title and screen clearing of a hostile file name.
      {"evil\x1b]0;PWNED\a\x1b[2J.txt", "evil\\e]0;PWNED\\a\\e[2J.txt",
       "'evil'$'\\e'']0;PWNED'$'\\a'$'\\e''[2J.txt'"},
      {"a\tb\nc\rd\be\vf\fg", "a\\tb\\nc\\rd\\be\\vf\\fg",
       "'a'$'\\t''b'$'\\n''c'$'\\r''d'$'\\b''e'$'\\v''f'$'\\f''g'"},
      // Other controls, DEL, a C1 control, a stray byte, a bidirectional
      // override.
      {"x\x01y\x7f", "x?y?", "'x'$'\\001''y'$'\\177'"},
      {"x\xC2\x9B", "x?", "'x'$'\\302\\233'"},
      {"x\xFFy", "x?y", "'x'$'\\377''y'"},
      {"x\xE2\x80\xAEy", "x?y", "'x'$'\\342\\200\\256''y'"},
      // A NUL, a cut sequence and an overlong form are stray bytes too.
      {std::string("nul\0del", 7), "nul?del", "'nul'$'\\000''del'"},
      {"cut \xC3", "cut ?", "'cut '$'\\303'"},
      {"overlong \xC0\xAF", "overlong ??", "'overlong '$'\\300'$'\\257'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printable(c.text), c.shown) << c.shown;
    EXPECT_EQ(printable(c.shown), c.shown) << "escaping twice: " << c.shown;
    EXPECT_EQ(shell_quoted(c.text), c.quoted) << c.shown;
    EXPECT_EQ(printable(shell_quoted(c.text)), shell_quoted(c.text)) << c.shown;
  }
}

TEST(Printable, APathToPasteIsNeverAnOption) {
  EXPECT_EQ(shell_path("-db"), "./-db");
  EXPECT_EQ(shell_path("-my db"), "'./-my db'");
  EXPECT_EQ(shell_path("/a/-db"), "/a/-db");
  EXPECT_EQ(shell_path("db-"), "db-");
}

// What a shell makes of the quoted word is the text, byte for byte (bash:
// $'...' is not in every /bin/sh).
TEST(Printable, TheShellGivesBackTheExactText) {
  for (const std::string& text : {std::string("it's \"here\" $x"), std::string("a\x1b[2Jb\xe9"),
                                  std::string("line\nbreak"), std::string("\xe2\x80\xae")}) {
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
}  // namespace quillet::unicode

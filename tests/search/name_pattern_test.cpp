// Names as genealogists search them: blind to case and accents, ü as u or
// ue, a trailing '*' for a prefix, and American Soundex with the codes of
// the standard's own examples.
#include <gtest/gtest.h>

#include <string>

#include "console/cp437.h"
#include "search/internal/soundex.h"
#include "search/name_pattern.h"

namespace quillet::search {
namespace {

std::string cp437(const char* utf8) { return console::typed_to_cp437(utf8); }

TEST(NamePattern, FindsNamesAsGenealogistsWriteThem) {
  struct Case {
    const char* typed;
    const char* stored;
    bool found;
  } cases[] = {
      {"Andre", "ANDRÉ", true},     {"ANDRE", "André", true},
      {"andré", "ANDRE", true},     {"Jurgen", "Jürgen", true},
      {"JÜRGEN", "jurgen", true},   {"Muller", "MÜLLER", true},
      {"Mueller", "Müller", true},  {"Müller", "MUELLER", true},
      {"Muller", "Mueller", false},  // neither has a ü to stand for the other
      {"Strasse", "Straße", true},  {"Nunez", "NUÑEZ", true},
      {"Lavoie", "LAVOIES", false}, {"SMI*", "SMITH", true},
      {"SMI*", "SMI", true},        {"Smi*", "SMYTH", false},
      {"Jo*", "José", true},        {"Mue*", "Müller", true},
      {"*", "ANYONE", true},        {"SMITH", "SMITHSON", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NamePattern(cp437(c.typed)).matches(cp437(c.stored)), c.found)
        << c.typed << " / " << c.stored;
  }
}

TEST(Soundex, CodesTheStandardsExamples) {
  struct Case {
    const char* name;
    const char* code;
  } cases[] = {
      {"Robert", "R163"},
      {"Rupert", "R163"},
      {"Ashcraft", "A261"},
      {"Ashcroft", "A261"},
      {"Tymczak", "T522"},
      {"Pfister", "P236"},
      {"Lee", "L000"},
      {"Gutierrez", "G362"},
      {"Müller", "M460"},
      {"O'Hara", "O600"},
      {"", ""},
      {"123", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(soundex(cp437(c.name)), c.code) << c.name;
}

TEST(NamePattern, BySoundexFindsTheSurnamesThatSoundAlike) {
  const NamePattern robert(cp437("Robert"), /*by_soundex=*/true);
  EXPECT_TRUE(robert.matches("RUPERT"));
  EXPECT_TRUE(robert.matches("ROBERTS"));  // R163 too: the code stops at four
  EXPECT_FALSE(robert.matches("ROBINSON"));
  EXPECT_EQ(robert.kind(), NamePattern::Kind::soundex);
}

}  // namespace
}  // namespace quillet::search

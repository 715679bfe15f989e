// What quillet search finds in a note line: a text blind to case and
// accents, or an extended regular expression against the line with its
// accents folded.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/cp437.h"
#include "search/text_pattern.h"

namespace quillet::search {
namespace {

// é takes two bytes in UTF-8 and one in code page 437, so the pattern and the line both pass
// through here; with one side left in UTF-8 the accented cases would compare different bytes.
std::string cp437(const char* utf8) { return console::typed_to_cp437(utf8); }

TEST(TextPattern, FindsTheTextOrTheExpressionInALine) {
  struct Case {
    bool regex;
    const char* pattern;
    const char* line;
    bool found;
  } cases[] = {
      {false, "ashford", "Buried at ASHFORD, Kent", true},
      {false, "Ashford", "buried at ashford", true},
      {false, "Andre", "Witness: André Lavoie", true},
      {false, "andré", "Witness: ANDRE LAVOIE", true},
      {false, "Mueller", "née Müller", true},
      {false, "Muller", "née Müller", true},
      {false, "nee", "née Müller", true},
      {false, "Ashford", "Ashfield", false},
      {false, "", "", true},
      {false, "x", "", false},
      {true, "^born", "Born 1850", true},
      {true, "^born", "Reborn 1850", false},
      {true, "18[0-9]{2}", "Born 1850 at Ashford", true},
      {true, "18[0-9]{2}$", "1850 at Ashford", false},
      {true, "Andr(e|é)", "ANDRÉ", true},
      {true, "^$", "", true},
      {true, "ashford|kent", "KENT", true},
  };
  for (const Case& c : cases) {
    std::string why;
    std::unique_ptr<TextPattern> re;
    if (c.regex) {
      re = TextPattern::regex(cp437(c.pattern), why);
      ASSERT_TRUE(re) << c.pattern << ": " << why;
    }
    // The text pattern is built for expression rows too, so that `p` can refer to one of two
    // objects that both live until the match. The ASSERT_TRUE above keeps a null `re` from being
    // dereferenced here: it leaves the test at the first expression that does not compile.
    const TextPattern text = TextPattern::text(cp437(c.pattern));
    const TextPattern& p = c.regex ? *re : text;
    EXPECT_EQ(p.matches(cp437(c.line)), c.found) << c.pattern << " / " << c.line;
  }
}

TEST(TextPattern, AnExpressionRegcompRefusesIsToldWhy) {
  // Starts empty, so whatever it holds after the call was put there by the refusal.
  std::string why;
  EXPECT_FALSE(TextPattern::regex("(unclosed", why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace quillet::search

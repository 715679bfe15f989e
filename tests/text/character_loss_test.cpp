// What a text loses on its way into the notes: the characters that cannot
// be stored and those folded to plain letters, counted and named, with the
// words the run and its preview print.
#include "text/character_loss.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillet::text {
namespace {

// Each string becomes one line of the text, in order.
RunText text_of(const std::vector<std::string>& lines) {
  RunText text;
  for (const std::string& l : lines) text.lines.push_back({l});
  return text;
}

// `said` holds the expected messages, with the one for dropped characters before the one for
// folded ones; it is empty when nothing is lost.
struct LossCase {
  const char* what;
  std::vector<std::string> lines;
  std::vector<std::string> said;
};

TEST(CharacterLoss, NamesWhatIsDroppedAndWhatIsFolded) {
  // In the second case seven signs of the first line and six letters of the second make 13 dropped
  // characters, of which ten are named before the dots. In the third, é occurs twice, so four
  // folded characters yield three names.
  const LossCase cases[] = {
      {"plain ASCII, tabs, a form feed", {"John\tSMITH", "\f", ""}, {}},
      {"a genealogist's line",
       {"Zo\xc3\xab \xe2\x82\xac 5 \xe2\x84\x96 \xc2\xbd \xc2\xb0"
        "C \xc3\x97 \xc2\xa7 \xc2\xa9",
        "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd \xe5\xbc\xa0 \xce\xa3"},
       {"13 characters cannot be stored and will be left out: \xe2\x82\xac \xe2\x84\x96 \xc2\xbd "
        "\xc2\xb0 \xc3\x97 \xc2\xa7 \xc2\xa9 \xd0\x98 \xd0\xb2 \xd0\xb0 ...",
        "1 character will be stored as plain letters: \xc3\xab\xe2\x86\x92"
        "e"}},
      {"repeats counted, named once",
       {"H\xc3\xa9l\xc3\xa8ne, n\xc3\xa9"
        "e \xe2\x80\xa6 \xe5\xbc\xa0\xe5\xbc\xa0"},
       {"2 characters cannot be stored and will be left out: \xe5\xbc\xa0",
        "4 characters will be stored as plain letters: \xc3\xa9\xe2\x86\x92"
        "e "
        "\xc3\xa8\xe2\x86\x92"
        "e \xe2\x80\xa6\xe2\x86\x92..."}},
      {"a byte that is no UTF-8 is a character left out",
       {"a\xff"
        "b"},
       {"1 character cannot be stored and will be left out: \xff"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(character_loss_lines(character_loss(text_of(c.lines)), "will be"), c.said) << c.what;
  }
}

TEST(CharacterLoss, NamesTenDistinctAtMost) {
  std::string line;
  for (char32_t cp = 0x5F20; cp < 0x5F20 + 12; ++cp) {
    // Encodes the code point as three UTF-8 bytes: 0x5F20 becomes E5 BC A0.
    line += static_cast<char>(0xE0 | (cp >> 12));
    line += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    line += static_cast<char>(0x80 | (cp & 0x3F));
  }
  // The twelve characters come twice, so the count is 24 while the distinct ones still exceed the
  // limit on names.
  const CharacterLoss loss = character_loss(text_of({line, line}));
  EXPECT_EQ(loss.dropped, 24u);
  EXPECT_EQ(loss.dropped_seen.size(), kLossExamples);
  EXPECT_TRUE(loss.dropped_more);
  const auto said = character_loss_lines(loss, "would be");
  // An ASSERT, because said[0] is read next. One message is expected, as nothing here is folded.
  ASSERT_EQ(said.size(), 1u);
  EXPECT_TRUE(said[0].starts_with("24 characters cannot be stored and would be left out: "));
  EXPECT_TRUE(said[0].ends_with(" ...")) << said[0];
}

}  // namespace
}  // namespace quillet::text

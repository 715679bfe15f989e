// What the engine keeps of a line: the refusal of control bytes that no
// text file holds, tabs, and the length the pre-scan measures. The folding table
// itself is checked byte for byte by the engine's cases.
#include "text/text_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace quillet::text {
namespace {

TEST(TextFilter, RefusesExactlyTheForeignControlBytes) {
  for (int b = 0; b < 256; ++b) {
    const bool foreign = (b >= 1 && b <= 8) || b == 11 || (b >= 14 && b <= 31 && b != 26);
    const std::string line = "A" + std::string(1, static_cast<char>(b)) + "B";
    EXPECT_EQ(!clean_line(line).has_value(), foreign) << b;
  }
}

TEST(TextFilter, MeasuresTheLengthAsDecoded) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0},
      {"abc", 3},
      {"a\tb\x7f", 4},           // a tab counts one
      {"\xc3\xa9\xc3\x9f", 2},   // two characters, however they are stored
      {"\xe2\x80\xa6", 1},       // the ellipsis
      {"\xf0\x9f\x98\x80x", 2},  // a character that is dropped still counts
      {"\xc3\xc3\xa9\xff", 3},   // stray bytes one each
  };
  for (const auto& [line, length] : cases) EXPECT_EQ(decoded_length(line), length) << line;
}

TEST(TextFilter, TabsBecomeBlanksToTheNextEighthColumn) {
  const std::pair<std::string, std::string> cases[] = {
      {"Name:\tJohn\tSMITH", "Name:   John    SMITH"},
      {"\tx", "        x"},
      {"12345678\tx", "12345678        x"},
      {"\xc3\xa9\tx", "e       x"},      // columns of the stored line
      {"\xe2\x80\xa6\tx", "...     x"},  // ... takes three
      {"a\t\t", "a"},                    // trailing tabs add nothing
      {"a \t", "a "},                    // a blank typed before them stays
      {"a\t\xe2\x98\x83", "a"},          // nor do tabs before what is dropped
      {"\t\t\t", ""},                    // a line of tabs is an empty line
  };
  for (const auto& [line, stored] : cases) EXPECT_EQ(clean_line(line), stored) << line;
}

}  // namespace
}  // namespace quillet::text

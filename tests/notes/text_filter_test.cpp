// What the engine keeps of a line: the refusal of control bytes that no
// text file holds, and the width the pre-scan measures. The folding table
// itself is checked byte for byte by the engine's cases.
#include "notes/text_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace quillet::notes {
namespace {

TEST(TextFilter, RefusesExactlyTheForeignControlBytes) {
  for (int b = 0; b < 256; ++b) {
    const bool foreign = (b >= 1 && b <= 8) || b == 11 || (b >= 14 && b <= 31 && b != 26);
    const std::string line = "A" + std::string(1, static_cast<char>(b)) + "B";
    EXPECT_EQ(!clean_line(line).has_value(), foreign) << b;
  }
}

TEST(TextFilter, MeasuresTheWidthAsStored) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0},
      {"abc", 3},
      {"a\tb\x7f", 4},           // bytes as read count one each
      {"\xc3\xa9\xc3\x9f", 3},   // e, ss
      {"\xe2\x80\xa6", 3},       // ...
      {"\xf0\x9f\x98\x80x", 1},  // dropped character counts nothing
      {"\xc3\xc3\xa9\xff", 3},   // stray bytes one each
  };
  for (const auto& [line, width] : cases) EXPECT_EQ(stored_width(line), width) << line;
}

}  // namespace
}  // namespace quillet::notes

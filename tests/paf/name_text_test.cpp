// The two rules applied to name texts, and the packed date fields.
#include <gtest/gtest.h>

#include <string>

#include "paf/name_text.h"
#include "paf/packed_date.h"

namespace quillet::paf {
namespace {

// Tables of byte strings check how stored names are trimmed and folded, and how four date bytes
// split into fields. Character codes are compared as unsigned values: where char is signed, 0x82
// is negative, and a plain comparison with 33 would strip an accented last letter. Strings with
// zero bytes inside are built with an explicit length, since a plain literal would end at the
// first zero.
TEST(TrimName, RemovesCodesBelow33AndTheNoBreakSpaceFromTheEnd) {
  struct Case {
    std::string stored;
    std::string trimmed;
  } cases[] = {
      {"SMITH" + std::string(12, ' '), "SMITH"},
      {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ"},  // seventeen letters stay whole
      {std::string("  \0 \0\0       \0   \0", 17), ""},
      {std::string("VAN DYKE\x01\xFF\0 ", 12), "VAN DYKE"},  // inner blanks stay
      // A last letter above 127 is kept: Andre and Zoe with their accents.
      {"ANDR\x82" + std::string(12, ' '), "ANDR\x82"},
      {"Zo\x89\xFF\xFF", "Zo\x89"},
      {"\x80\x01", "\x80"},
      {"SMITH\xC8" + std::string(11, ' '), "SMITH\xC8"},
      {"O'NEIL\x7F", "O'NEIL\x7F"},  // 127 is no padding
      {"!", "!"},                    // 33 is no padding
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_name(c.stored), c.trimmed) << c.stored;
}

// Punctuation above 90 moves too, so folding twice is not the same as folding once: "{" gives "["
// and then ";".
TEST(FoldUpper, LowersEveryCodeAbove90By32) {
  struct Case {
    std::string text;
    std::string folded;
  } cases[] = {
      {"smith", "SMITH"},   {"McDonald", "MCDONALD"},
      {"O'Neil", "O'NEIL"},                    // the apostrophe (39) stays
      {"{", "["},                              // 123 becomes 91
      {"[", ";"},                              // 91 becomes 59
      {"`", "@"},                              // 96 becomes 64
      {"Z", "Z"},           {"\xFF", "\xDF"},  // 255 becomes 223
      {"\x80", "\x60"},     {"1850 ", "1850 "},
  };
  for (const auto& c : cases) EXPECT_EQ(fold_upper(c.text), c.folded) << c.text;
}

// From the top bit down the fields are 12 bits of year, 5 of month, 5 of day, 2 of qualifier and 8
// of dual-year offset. In 73 A1 96 00, 0x73A is 1850, and the bits 00011 00101 10 give 3, 5 and 2.
TEST(PackedDate, SplitsTheBigEndianBitString) {
  struct Case {
    std::array<std::uint8_t, 4> bytes;
    int year, month, day, qualifier, dual;
  } cases[] = {
      {{0x73, 0xa1, 0x96, 0x00}, 1850, 3, 5, 2, 0},
      {{0x73, 0xa0, 0x00, 0x00}, 1850, 0, 0, 0, 0},
      {{0x6b, 0x83, 0x31, 0x01}, 1720, 6, 12, 1, 1},
      {{0x6d, 0x61, 0x02, 0x01}, 1750, 2, 0, 2, 1},
      {{0x76, 0xc0, 0x02, 0x00}, 1900, 0, 0, 2, 0},
      {{0x7c, 0x76, 0x7f, 0x00}, 1991, 12, 31, 3, 0},
      {{0x7c, 0xb0, 0x86, 0x00}, 1995, 1, 1, 2, 0},
      {{0x00, 0x02, 0x96, 0x00}, 0, 5, 5, 2, 0},
      {{0xff, 0xff, 0xff, 0xff}, 4095, 31, 31, 3, 255},
  };
  for (const auto& c : cases) {
    const PackedDate d = PackedDate::from(c.bytes);
    EXPECT_EQ(d.year(), c.year);
    EXPECT_EQ(d.month(), c.month);
    EXPECT_EQ(d.day(), c.day);
    EXPECT_EQ(d.qualifier(), c.qualifier);
    EXPECT_EQ(d.dual_year_offset(), c.dual);
  }
}

}  // namespace
}  // namespace quillet::paf

// The one UTF-8 decoder and encoder: every character round-trips at the
// edges of each length, and what is no well-formed character is refused.
#include "unicode/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace quillet::unicode {
namespace {

TEST(Utf8, EveryLengthRoundTripsAtItsEdges) {
  struct Case {
    char32_t cp;
    std::size_t length;
  } cases[] = {{0x00, 1},   {0x7F, 1},   {0x80, 2},   {0x7FF, 2},   {0x800, 3},
               {0xD7FF, 3}, {0xE000, 3}, {0xFFFF, 3}, {0x10000, 4}, {0x10FFFF, 4},
               {0xE9, 2},   {0x2591, 3}, {0x263A, 3}, {0x1F600, 4}};
  for (const auto& c : cases) {
    Utf8Bytes bytes{};
    const std::size_t n = encode_utf8(c.cp, bytes);
    ASSERT_EQ(n, c.length) << static_cast<unsigned>(c.cp);
    EXPECT_EQ(utf8_length(static_cast<std::uint8_t>(bytes[0])), n) << static_cast<unsigned>(c.cp);
    if (n == 1) continue;  // ASCII, which decode_utf8 is not for
    const Utf8Char back = decode_utf8(std::string(bytes.data(), n) + "x");
    EXPECT_EQ(static_cast<unsigned>(back.cp), static_cast<unsigned>(c.cp))
        << static_cast<unsigned>(c.cp);
    EXPECT_EQ(back.length, n) << static_cast<unsigned>(c.cp);
  }
}

TEST(Utf8, RefusesWhatIsNoWellFormedCharacter) {
  const char* cases[] = {
      "\x80",              // a continuation byte first
      "\xc0\xaf",          // overlong, and a lead that never starts a character
      "\xe0\x80\xaf",      // overlong in three bytes
      "\xf0\x80\x80\xaf",  // overlong in four
      "\xed\xa0\x80",      // a surrogate
      "\xf4\x90\x80\x80",  // above U+10FFFF
      "\xf5\x80\x80\x80",  // a lead above U+10FFFF
      "\xc3",              // cut short
      "\xe2\x82",          // cut short
      "\xc3\x41",          // no continuation
  };
  for (const char* c : cases) EXPECT_EQ(decode_utf8(c).length, 0u) << c;
}

}  // namespace
}  // namespace quillet::unicode

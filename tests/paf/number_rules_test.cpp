// The shared rules for numbers: reading a decimal number from text, and
// turning references and RINs into record numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "paf/decimal_text.h"
#include "paf/references.h"

namespace quillet::paf {
namespace {

TEST(ReadNumber, FollowsTheOneRuleForTextNumbers) {
  const std::string huge = "1" + std::string(400, '0');
  const std::string tiny = "0." + std::string(400, '0') + "1";
  struct Case {
    std::string text;
    double value;
  } cases[] = {
      {" 1234     ", 1234},  // a header count: blanks around the digits
      {"00012     ", 12},
      {"          ", 0},  // no digits
      {"ABCDEFGHIJ", 0},
      {std::string(10, '\0'), 0},
      {"", 0},
      {"12-20", 12},  // stops where the number cannot go on
      {"2,4", 2},
      {"2.5", 2.5},
      {"  3.5", 3.5},
      {".5", 0.5},
      {"5.", 5},
      {".", 0},
      {"1.2.3", 1.2},
      {"12E3", 12},  // no exponent form
      {"1 2", 1},    // only leading blanks are skipped
      {"-3", -3},
      {"+7", 7},
      {"-", 0},
      {"-0", 0},
      {"x12", 0},
      {tiny, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_number(c.text), c.value) << '"' << c.text << '"';
  }
  EXPECT_EQ(read_number(huge), std::numeric_limits<double>::infinity());
  EXPECT_FALSE(std::signbit(read_number("-0")));
}

TEST(ReadNumber, ScanSaysWhereTheNumberStopped) {
  struct Case {
    std::string text;
    bool found;
    std::size_t end;
  } cases[] = {
      {"  12,4", true, 4}, {"12-20", true, 2}, {"2.5x", true, 3}, {"x", false, 0},
      {"   ", false, 0},   {"-", false, 0},    {"7", true, 1},
  };
  for (const auto& c : cases) {
    const NumberScan s = scan_number(c.text);
    EXPECT_EQ(s.found, c.found) << c.text;
    EXPECT_EQ(s.end, c.end) << c.text;
  }
}

TEST(RefRecord, IsTheStoredValueReadUnsignedPlusOne) {
  struct Case {
    std::uint16_t ref;
    std::uint32_t record;
  } cases[] = {{0x0000, 1}, {0x0001, 2}, {0x8000, 32769}, {0xFFFF, 65536}};
  for (const auto& c : cases) {
    EXPECT_EQ(ref_record(c.ref), c.record) << c.ref;
  }
}

TEST(RinRecord, RoundsRinPlusOneHalvesToEven) {
  const std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
  struct Case {
    double rin;
    std::uint32_t record;
  } cases[] = {
      // RIN 0 gives record 1, the header; callers refuse it.
      {1, 2},   {2.5, 4},  {3.5, 4},          {0.5, 2},         {1.5, 2},
      {2.4, 3}, {2.6, 4},  {65535, 65536},    {131071, 131072}, {0, 1},
      {-1, 0},  {-5.5, 0}, {std::nan(""), 0}, {1e12, most},
  };
  for (const auto& c : cases) EXPECT_EQ(rin_record(c.rin), c.record) << c.rin;
}

}  // namespace
}  // namespace quillet::paf

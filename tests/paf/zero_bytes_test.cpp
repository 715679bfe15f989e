// The word-at-a-time zero scans: the end marker search (the first three
// zero bytes from a given byte, wholly inside the stretch) at every place
// a word or window boundary could hide it, a record's zeros from a byte
// on, and the all-zero test.
#include "paf/zero_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillet::paf {
namespace {

using Bytes = std::vector<std::uint8_t>;

// `size` bytes of 0x2A with zeros at `zeros` (0-based).
Bytes with_zeros(std::size_t size, std::initializer_list<std::size_t> zeros) {
  // The filler is nonzero, so the listed places are the only zeros. They are not checked against
  // `size` and must lie below it.
  Bytes b(size, 0x2A);
  for (std::size_t i : zeros) b[i] = 0;
  return b;
}

// The result is the index of the first of the three zeros, or the size of the stretch when there
// are none: 128 for a record, 2 for two bytes, 0 for nothing, and still 128 when the start is 200.
// Zeros before the start do not count: with zeros at 1, 2 and 3 and a start of 2, only two remain
// and the answer is 128, while zeros at 0 to 4 leave three and give 2.
TEST(FindThreeZeros, FindsTheFirstThreeZerosFromTheGivenByte) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::size_t from;
    std::size_t found;
  } cases[] = {
      {"no zeros", with_zeros(128, {}), 0, 128},
      {"at the start byte", with_zeros(128, {2, 3, 4}), 2, 2},
      {"at the last place, 125-127", with_zeros(128, {125, 126, 127}), 0, 125},
      {"at the last place, searched from it", with_zeros(128, {125, 126, 127}), 125, 125},
      {"zero pairs only", with_zeros(128, {0, 1, 7, 8, 15, 16, 62, 63, 65, 66, 126, 127}), 0, 128},
      {"zero pairs, then three", with_zeros(128, {5, 6, 8, 9, 20, 21, 22}), 0, 20},
      {"three zeros before the start byte", with_zeros(128, {0, 1, 2}), 2, 128},
      {"three zeros that begin one before the start byte", with_zeros(128, {1, 2, 3}), 2, 128},
      {"three before the start, another after", with_zeros(128, {0, 1, 2, 50, 51, 52}), 3, 50},
      {"five zeros across the start byte", with_zeros(128, {0, 1, 2, 3, 4}), 2, 2},
      {"across the first window's end (from 2)", with_zeros(128, {63, 64, 65}), 2, 63},
      {"just past the first window (from 2)", with_zeros(128, {64, 65, 66}), 2, 64},
      {"across the first window's end (from 0)", with_zeros(128, {61, 62, 63}), 0, 61},
      {"two bytes into the second window (from 0)", with_zeros(128, {63, 64, 65}), 0, 63},
      {"all zeros, from 125", Bytes(128, 0), 125, 125},
      {"all zeros, from 126: three no longer fit", Bytes(128, 0), 126, 128},
      {"all zeros, from past the end", Bytes(128, 0), 200, 128},
      {"three zero bytes alone", Bytes(3, 0), 0, 0},
      {"two zero bytes alone", Bytes(2, 0), 0, 2},
      {"nothing", Bytes{}, 0, 0},
      {"far into a longer stretch", with_zeros(300, {199, 200, 250, 251, 252}), 0, 250},
      {"at the end of a longer stretch", with_zeros(300, {297, 298, 299}), 10, 297},
      {"at the end of a longer stretch's first 128 bytes", with_zeros(300, {125, 126, 127}), 0,
       125},
      {"across a longer stretch's first 128 bytes", with_zeros(300, {126, 127, 128}), 0, 126},
      {"two bytes past a longer stretch's first 128", with_zeros(300, {127, 128, 129}), 0, 127},
  };
  for (const auto& c : cases) EXPECT_EQ(find_three_zeros(c.bytes, c.from), c.found) << c.what;
}

// Checks all 126 places against all 128 starts. The record has exactly three zeros, so a start
// even one byte past the first leaves only two and nothing is found: zeros at 10 give 10 from byte
// 10, but 128 from byte 11.
TEST(FindThreeZeros, FindsThreeZerosAtEveryPlaceOfARecordFromEveryStart) {
  for (std::size_t at = 0; at + 3 <= 128; ++at) {
    const Bytes record = with_zeros(128, {at, at + 1, at + 2});
    for (std::size_t from = 0; from < 128; ++from) {
      EXPECT_EQ(find_three_zeros(record, from), from <= at ? at : 128)
          << "zeros at " << at << ", from " << from;
    }
  }
}

TEST(ZeroMap, SaysWhetherARecordIsZeroFromAByteOn) {
  // `size` zero bytes with 0x2A at `set` (0-based).
  const auto zeros_but = [](std::size_t size, std::initializer_list<std::size_t> set) {
    // The reverse of with_zeros: everything is zero but the listed bytes, so the answer turns on
    // where the last set byte lies. With byte 64 set, zero_from is false from 64 and true from 65.
    Bytes b(size, 0);
    for (std::size_t i : set) b[i] = 0x2A;
    return b;
  };
  // A start equal to the size leaves no bytes to look at and counts as zero, as does an empty
  // record. The sizes 100 and 5 are not multiples of eight, so their last bytes do not fill a
  // word, yet a set byte there, such as 99 of 100, must still be seen.
  struct Case {
    Bytes bytes;
    std::size_t from;
    bool zero;
  } cases[] = {
      {zeros_but(128, {}), 0, true},       {zeros_but(128, {127}), 0, false},
      {zeros_but(128, {127}), 127, false}, {zeros_but(128, {127}), 128, true},
      {zeros_but(128, {63}), 63, false},   {zeros_but(128, {63}), 64, true},
      {zeros_but(128, {64}), 10, false},   {zeros_but(128, {64}), 64, false},
      {zeros_but(128, {64}), 65, true},    {zeros_but(128, {0}), 0, false},
      {zeros_but(128, {0}), 1, true},      {zeros_but(100, {99}), 99, false},
      {zeros_but(100, {99}), 100, true},   {zeros_but(100, {70}), 71, true},
      {zeros_but(64, {}), 0, true},        {zeros_but(64, {63}), 0, false},
      {zeros_but(5, {2}), 3, true},        {Bytes{}, 0, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZeroMap(c.bytes).zero_from(c.from), c.zero)
        << c.bytes.size() << " bytes, from " << c.from << ": " << ::testing::PrintToString(c.bytes);
  }
}

// An empty stretch counts as all zero, because it has no byte that is set.
TEST(AllZero, IsTrueOnlyWhenNoByteIsSet) {
  struct Case {
    Bytes bytes;
    bool zero;
  } cases[] = {
      {{}, true},
      {Bytes(128, 0), true},
      {with_zeros(1, {}), false},
      {[] {
         // 126 is fifteen words of eight bytes and six bytes over, so the last byte lies in the
         // remainder. Only its top bit is set, which a test of the low bits alone would miss.
         Bytes b(126, 0);
         b.back() = 0x80;
         return b;
       }(),
       false},
      {[] {
         // The opposite end: only the lowest bit of the very first byte is set, and the 125 zeros
         // after it must not hide it.
         Bytes b(126, 0);
         b.front() = 0x01;
         return b;
       }(),
       false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(all_zero(c.bytes), c.zero) << ::testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace quillet::paf

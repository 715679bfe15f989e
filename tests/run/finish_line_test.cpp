// The one line that says how to finish a run cut short, and its RIN
// ranges, as both front ends print them.
#include "run/finish_line.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace quillet::run {
namespace {

TEST(FinishLine, RinRangesJoinStretchesThatRunUpwardsByOne) {
  constexpr notes::Rin kTop = std::numeric_limits<notes::Rin>::max();
  const struct {
    std::vector<notes::Rin> rins;
    const char* separator;
    const char* ranges;
  } cases[] = {
      {{}, ",", ""},
      {{7}, ",", "7"},
      {{5, 6, 7, 8, 9, 10, 12}, ",", "5-10,12"},
      {{9, 3, 4}, ", ", "9, 3-4"},
      {{4, 3}, ",", "4,3"},              // downwards is no stretch
      {{kTop, 0}, ",", "4294967295,0"},  // the largest number does not run on to 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rin_ranges(c.rins, c.separator), c.ranges);
  }
}

TEST(FinishLine, NamesWhatIsLeftAsTheRunTakesIt) {
  const std::vector<notes::Rin> left = {8, 9, 10, 14};
  EXPECT_EQ(finish_command("quillet add db t.txt", notes::Target::all, left),
            "quillet add db t.txt --all --from 8");
  EXPECT_EQ(finish_command("quillet add db t.txt", notes::Target::group, left),
            "quillet add db t.txt --rins 8-10,14");
  EXPECT_EQ(finish_command("quillet add db t.txt", notes::Target::single, left), "");
  EXPECT_EQ(finish_command("quillet add db t.txt", notes::Target::group, {}), "");
}

}  // namespace
}  // namespace quillet::run

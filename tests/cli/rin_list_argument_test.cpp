// The --rins list of the command line: blanks as people type them, each
// RIN once in the order first named, and what is refused and why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/arguments.h"

namespace quillet::cli {
namespace {

TEST(RinListArgument, TakesBlanksAroundPiecesAndHyphens) {
  const struct {
    const char* typed;
    std::vector<std::uint32_t> rins;
    std::vector<std::uint32_t> repeated;
  } cases[] = {
      {"1, 2", {1, 2}, {}},
      {" 3 - 5 ,\t7", {3, 4, 5, 7}, {}},
      {"1-10, 5-15", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {5, 6, 7, 8, 9, 10}},
  };
  for (const auto& c : cases) {
    std::string why;
    const auto list = parse_rin_list_strictly(c.typed, why);
    ASSERT_TRUE(list.has_value()) << c.typed << ": " << why;
    EXPECT_EQ(list->rins, c.rins) << c.typed;
    EXPECT_EQ(list->repeated, c.repeated) << c.typed;
  }
}

TEST(RinListArgument, SaysWhyAPieceIsRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"1,,2", "\"\" in the list \"1,,2\" is no RIN (a whole number from 1 to 65535)"},
      {"1 2", "\"1 2\" in the list \"1 2\" is no RIN (a whole number from 1 to 65535)"},
      {"5-3", "\"5-3\" in the list \"5-3\" is no range FIRST-LAST of RINs (FIRST not above LAST)"},
      {"1-x", "\"1-x\" in the list \"1-x\" is no range FIRST-LAST of RINs (FIRST not above LAST)"},
  };
  for (const auto& [typed, said] : cases) {
    std::string why;
    EXPECT_FALSE(parse_rin_list_strictly(typed, why).has_value()) << typed;
    EXPECT_EQ(why, said);
  }
}

}  // namespace
}  // namespace quillet::cli

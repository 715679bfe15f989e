// The run's order, driven the way a run drives it: take the current RIN,
// ask for the next position, move there, until none follows.
#include "notes/run_order.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillet::notes {
namespace {

using Rins = std::vector<Rin>;

struct OrderCase {
  const char* what;
  Target target;
  Rins list;  // a group run's sorted entries
  Rin first;
  Rin individuals;  // whole records of INDIV2.DAT
  Rins expected;
};

TEST(RunOrder, TakesTheRunsIndividualsInOrder) {
  const OrderCase cases[] = {
      {"every individual", Target::all, {}, 1, 3, {1, 2, 3}},
      {"every individual from the middle", Target::all, {}, 2, 3, {2, 3}},
      {"one individual in all", Target::all, {}, 1, 1, {1}},
      {"one RIN", Target::single, {}, 4, 10, {4}},
      {"repeated entry", Target::group, {3, 3, 5}, 3, 10, {3, 3, 5}},
      {"repeated largest entry", Target::group, {5, 5}, 5, 10, {5}},
      {"single entry", Target::group, {7}, 7, 10, {7}},
      {"list ending below the file's end", Target::group, {2, 4, 7}, 2, 10, {2, 4, 7}},
      // The file's end stops the run only from the entry at or past it on;
      // that entry itself is handed out, and the engine refuses it.
      {"file shorter than the list now", Target::group, {2, 4, 7, 8}, 2, 5, {2, 4, 7}},
  };
  for (const auto& c : cases) {
    const Rin stop = c.list.empty() ? 0 : c.list.back();
    EXPECT_EQ(run_rins({c.target, c.list, stop}, c.first, c.individuals), c.expected) << c.what;
  }
}

// The command line's list: every entry in turn, in any order, the largest
// or the file's last individual early included; never past the file's end.
TEST(RunOrder, AWholeListRunTakesEveryEntryInItsOrder) {
  struct Case {
    Rins list;
    Rin individuals;
    Rins expected;
  } cases[] = {
      {{5, 1, 3, 6, 2}, 6, {5, 1, 3, 6, 2}},
      {{6, 1}, 6, {6, 1}},
      {{2, 6, 1}, 4, {2}},  // the file has shrunk below 6
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_rins({Target::group, c.list, kWholeList}, c.list.front(), c.individuals),
              c.expected)
        << c.list.size();
  }
}

TEST(RunOrder, AGroupRunMovesItsPositionOnlyWhenARinFollows) {
  const Rins list = {3, 3, 5};
  const RunOrder order{Target::group, list, 5};
  const auto next = next_position(order, {3, 3}, 10);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->current, 5u);
  EXPECT_EQ(next->group_next, 4u);
  EXPECT_EQ(next_position(order, *next, 10), std::nullopt);
}

TEST(RunOrder, APositionOutsideTheListEndsTheRun) {
  const Rins list(200, 9);
  const RunOrder order{Target::group, list, 500};
  EXPECT_EQ(next_position(order, {1, 201}, 500), std::nullopt);
  EXPECT_EQ(next_position(order, {1, 0}, 500), std::nullopt);
}

TEST(RunOrder, TheRinsAheadStopAtTheirLimit) {
  const RunOrder order{Target::all, {}, 0};
  EXPECT_EQ(rins_after(order, {1, 0}, 100, 3), (Rins{2, 3, 4}));
  EXPECT_EQ(rins_after(order, {99, 0}, 100, 3), (Rins{100}));
}

}  // namespace
}  // namespace quillet::notes

// The next-RIN rules, driven the way the engine drives them: process
// current_rin, ask for the next one, make it current, until none follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "select/select_steps.h"

namespace quillet::select {
namespace {

using Rins = std::vector<double>;

// last_rin as the engine sets it: the INDIV2.DAT length / 92 - 1.
double last_rin_of_length(double bytes) { return bytes / 92 - 1; }

Rins visit_all(double last_rin) {
  state::ProgramState st;
  st.current_rin = 1;  // confirm_all starts every run at RIN 1
  st.last_rin = last_rin;
  Rins seen;
  for (;;) {
    seen.push_back(st.current_rin);
    const auto next = next_all_rin(st);
    if (!next) return seen;
    st.current_rin = *next;
  }
}

// A group run as the list entry starts it: current_rin is the first entry,
// group_stop_rin the largest, group_next 2; the engine lowers last_rin to
// group_stop_rin when the file holds more individuals.
Rins visit_group(const Rins& sorted, double individuals) {
  state::ProgramState st;
  for (std::size_t i = 0; i < sorted.size(); ++i) st.rin_list[i] = sorted[i];
  st.current_rin = sorted.front();
  st.group_stop_rin = sorted.back();
  st.group_next = 2;
  Rins seen;
  for (;;) {
    st.last_rin = std::min(individuals, st.group_stop_rin);
    seen.push_back(st.current_rin);
    const auto next = next_group_rin(st);
    if (!next) return seen;
    st.current_rin = *next;
  }
}

struct AllCase {
  const char* what;
  double indiv_bytes;
  Rins expected;
};

TEST(NextAllRin, VisitsEveryWholeRecordOnceInOrder) {
  const AllCase cases[] = {
      {"three individuals", 4 * 92, {1, 2, 3}},
      {"one individual", 2 * 92, {1}},
      {"half a record after the third", 4 * 92 + 46, {1, 2, 3}},
      {"one byte short of the fourth", 5 * 92 - 1, {1, 2, 3}},
      {"one byte past the third", 4 * 92 + 1, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(visit_all(last_rin_of_length(c.indiv_bytes)), c.expected) << c.what;
  }
}

TEST(NextAllRin, NeverHandsOutTheIncompleteRecordAtTheEnd) {
  state::ProgramState st;
  st.last_rin = last_rin_of_length(4 * 92 + 46);  // 3.5
  st.current_rin = 3;
  EXPECT_EQ(next_all_rin(st), std::nullopt);
  st.current_rin = 2;
  EXPECT_EQ(next_all_rin(st), 3.0);
}

struct GroupCase {
  const char* what;
  Rins sorted;
  double individuals;
  Rins expected;
};

TEST(NextGroupRin, VisitsTheListUpToTheFirstLargestEntry) {
  const GroupCase cases[] = {
      {"repeated entry", {3, 3, 5}, 10, {3, 3, 5}},
      {"repeated largest entry", {5, 5}, 10, {5}},
      {"single entry", {7}, 10, {7}},
      {"list ending below the file's end", {2, 4, 7}, 10, {2, 4, 7}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(visit_group(c.sorted, c.individuals), c.expected) << c.what;
  }
}

TEST(NextGroupRin, AdvancesGroupNextOnlyWhenARinFollows) {
  state::ProgramState st;
  st.rin_list[0] = 3;
  st.rin_list[1] = 3;
  st.rin_list[2] = 5;
  st.current_rin = 3;
  st.last_rin = 5;
  st.group_next = 3;
  EXPECT_EQ(next_group_rin(st), 5.0);
  EXPECT_EQ(st.group_next, 4);
  st.current_rin = 5;
  EXPECT_EQ(next_group_rin(st), std::nullopt);
  EXPECT_EQ(st.group_next, 4);
}

TEST(NextGroupRin, APositionBeyondTheListEndsTheRun) {
  state::ProgramState st;
  st.current_rin = 1;
  st.last_rin = 500;
  st.group_next = state::kRinListCapacity + 1;
  EXPECT_EQ(next_group_rin(st), std::nullopt);
}

}  // namespace
}  // namespace quillet::select

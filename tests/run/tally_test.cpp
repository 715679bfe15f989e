// The one outcome policy and tally of both front ends and the dry run:
// what each engine outcome does to the run, and the exit status a run's
// counts give.
#include <gtest/gtest.h>

#include "run/outcome_policy.h"
#include "run/tally.h"

namespace quillet::run {
namespace {

using notes::AppendOutcome;

TEST(OutcomePolicy, PassesOverOneIndividualOrEndsTheRunByWhatTheNotesFileCanTake) {
  const struct {
    AppendOutcome outcome;
    Verdict verdict;
    std::uint64_t extended, refused;
    std::size_t unchanged;
  } cases[] = {
      {AppendOutcome::extended, Verdict::goes_on, 1, 0, 0},
      {AppendOutcome::rin_not_in_file, Verdict::skips, 0, 1, 1},
      {AppendOutcome::chain_damaged, Verdict::skips, 0, 1, 1},
      {AppendOutcome::header_damaged, Verdict::stops, 0, 0, 1},
      {AppendOutcome::notes_full, Verdict::stops, 0, 0, 1},
      {AppendOutcome::database_refused, Verdict::waits, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    EXPECT_EQ(verdict_of(c.outcome), c.verdict);
    Tally t;
    t.count(7, c.outcome, false);
    EXPECT_TRUE(t.attempted);
    EXPECT_EQ(t.extended, c.extended);
    EXPECT_EQ(t.refused, c.refused);
    EXPECT_EQ(t.unchanged.size(), c.unchanged);
    EXPECT_EQ(t.last_extended.has_value(), c.extended == 1);
  }
}

TEST(Tally, ExitStatusSaysWhetherEveryoneGotTheWholeText) {
  Tally none;
  Tally whole;
  whole.count(1, AppendOutcome::extended, false);
  Tally cut = whole;
  cut.count(2, AppendOutcome::extended, true);
  Tally refused = whole;
  refused.count(3, AppendOutcome::chain_damaged, false);
  EXPECT_EQ(exit_status(whole, false), 0);
  EXPECT_EQ(exit_status(none, false), 0);
  EXPECT_EQ(exit_status(cut, false), 1);
  EXPECT_EQ(cut.limited, 1U);
  EXPECT_EQ(exit_status(refused, false), 1);
  EXPECT_EQ(exit_status(whole, true), 1);  // stopped after someone got it
  EXPECT_EQ(exit_status(none, true), 2);   // stopped before anyone did
  EXPECT_EQ(exit_status(whole, true, 2), 130);
}

}  // namespace
}  // namespace quillet::run

/*
 * Sorts each turn's verdict into the counters, from which exit_status derives the status once the
 * run has ended.
 */
#include "run/tally.h"

#include "run/outcome_policy.h"

namespace quillet::run {

void Tally::count(notes::Rin rin, notes::AppendOutcome outcome, bool cut) {
  attempted = true;
  switch (verdict_of(outcome)) {
    case Verdict::goes_on:
      ++extended;
      limited += cut ? 1 : 0;
      last_extended = rin;
      return;
    case Verdict::skips:
      ++refused;
      unchanged.push_back(rin);
      return;
    // Listed but not counted as refused: exit_status learns of a stop through `stopped`.
    case Verdict::stops: unchanged.push_back(rin); return;
    case Verdict::waits: return;  // nothing is done to anyone
  }
}

int exit_status(const Tally& tally, bool stopped, int signal) {
  // The signal outranks the tally: signal 2 gives 130.
  if (signal != 0) return 128 + signal;
  if (stopped) return tally.extended > 0 ? kRunProblems : kRunFailed;
  return tally.refused > 0 || tally.limited > 0 ? kRunProblems : kRunSound;
}

}  // namespace quillet::run

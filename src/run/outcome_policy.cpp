/*
 * Turns an append outcome into the run's verdict; the switch has no default, so a compiler that
 * warns of unhandled enumerators can name a new one.
 */
#include "run/outcome_policy.h"

namespace quillet::run {

Verdict verdict_of(notes::AppendOutcome outcome) {
  using notes::AppendOutcome;
  switch (outcome) {
    case AppendOutcome::extended: return Verdict::goes_on;
    case AppendOutcome::rin_not_in_file:
    case AppendOutcome::chain_damaged: return Verdict::skips;
    case AppendOutcome::header_damaged:
    case AppendOutcome::notes_full: return Verdict::stops;
    case AppendOutcome::database_refused: return Verdict::waits;
  }
  // A value outside the enumerators waits too.
  return Verdict::waits;
}

}  // namespace quillet::run

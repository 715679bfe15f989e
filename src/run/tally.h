// What a run has done so far, counted the same way by both front ends and
// by the dry run, and the exit status the command line gives for it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "notes/note_engine.h"
#include "notes/rin.h"

namespace quillet::run {

struct Tally {
  bool attempted = false;                   // some individual had its turn
  std::uint64_t extended = 0;               // individuals that received the text
  std::uint64_t limited = 0;                // of them, given the text cut at the line limit
  std::uint64_t refused = 0;                // passed over: not in INDIV2.DAT, or damaged notes
  std::vector<notes::Rin> unchanged;        // every RIN left unchanged, in the order met
  std::optional<notes::Rin> last_extended;  // the latest RIN that received the text

  // Counts the turn of `rin`; `limited` when its text was cut at the line
  // limit.
  void count(notes::Rin rin, notes::AppendOutcome outcome, bool limited);
};

inline constexpr int kRunSound = 0;     // every individual received the whole text
inline constexpr int kRunProblems = 1;  // done, but someone was refused or given the text cut
inline constexpr int kRunFailed = 2;    // stopped before anyone received the text

// 128 plus the signal's number when `signal` stopped the run; after
// another stop, 1 when some notes were extended and 2 when none were;
// else 1 when someone was refused or given the text cut at the line
// limit, 0 when none was.
int exit_status(const Tally& tally, bool stopped, int signal = 0);

}  // namespace quillet::run

// The individuals of a run whose new blocks went out, and were synced,
// ahead of their turn, together with those of an individual before them
// (see note_commit.h): for each, what its own turn still
// writes and tells, and what the files held before that turn, so that a
// failure or a run that stops short puts back exactly what a run that
// wrote one individual at a time would not have written yet.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "notes/commit_before.h"

namespace quillet::notes {

struct ReservedTurn {
  Rin rin = 0;
  bool refused = false;  // its notes are damaged: its turn refuses it, writing nothing
  // The text lines its turn tells as read; past 704, the last one read
  // is the one over the line limit.
  std::uint32_t lines = 0;
  Link link;  // the link its turn writes
  // The files as they would stand before this turn had the individuals
  // been written one at a time: its link's records, the header, the
  // length; the region is the reservation's, from region_offset on.
  CommitBefore before;
  std::uint64_t region_offset = 0;  // byte offset of the first block reserved for this turn
};

struct ReservedTurns {
  std::deque<ReservedTurn> turns;
  // The survey the turns were planned under (DatabaseGate::surveys): when
  // another has been taken since, someone else changed the files.
  std::uint64_t survey = 0;
  // What the reserved blocks overwrote inside NOTES2.DAT, from byte
  // region_start on.
  std::uint64_t region_start = 0;
  std::vector<std::uint8_t> region;
  // What the front end keeps for as long as turns are reserved (see
  // RunHooks::hold in note_run.h).
  std::shared_ptr<void> keep;

  bool empty() const { return turns.empty(); }
  void clear() { *this = {}; }
};

}  // namespace quillet::notes

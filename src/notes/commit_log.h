// What a run keeps of itself as it writes, so that it can be resumed or
// undone after any stop (the front ends' run record): the engine hands it
// the text as the planner took it and, before the first write of each
// commit, the turns that commit plans. The engine knows no more of it.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "notes/note_commit.h"
#include "notes/rin.h"

namespace quillet::notes {

class CommitLog {
 public:
  virtual ~CommitLog() = default;
  // Whether the text is still wanted; it is given once.
  virtual bool wants_text() const = 0;
  // The text's lines as the planner took them for the first individual,
  // and whether the text went on past the line limit.
  virtual void take_text(std::vector<std::string> lines, bool past_limit) = 0;
  // Before the first write of the commit of `now`, with the turns `ahead`
  // planned after it; `run` gives the RINs of the whole run in its order,
  // for the first commit's record. Throws os::FileError, and then nothing
  // of the commit is written.
  virtual void before_commit(const PlannedTurn& now, std::span<const PlannedTurn> ahead,
                             const std::function<std::vector<Rin>()>& run) = 0;
};

}  // namespace quillet::notes

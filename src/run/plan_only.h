// The run planned and not made: the dry run of `quillet add`. Each
// individual's turn is worked out by the rules the run's own turn keeps
// (notes/turn_planner.h for where the text goes, the engine's planner for
// how it is stored, the outcome policy for what stops the run) on the
// files as the turns before it would leave them, and counted in the run's
// tally; nothing is written.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "notes/append_plan.h"
#include "notes/database.h"
#include "notes/database_gate.h"
#include "notes/note_engine.h"
#include "notes/rin.h"
#include "os/file_system.h"
#include "run/tally.h"
#include "run/text_as_read.h"

namespace quillet::run {

// What one individual's text would store, planned on the files as the run
// would find them.
struct TurnPreview {
  notes::AppendPlan plan;  // plan.notes_full: nothing would be written
  std::vector<notes::StoredLine> stored;
};

// Plans the text's `lines` (as the text filter leaves them, at most the
// line limit) with `planner`, made for the individual as the engine makes
// it.
TurnPreview preview_turn(notes::AppendPlanner planner, std::span<const std::string> lines);

// One individual's turn as the plan-only run found it.
struct PlannedTurn {
  notes::Rin rin = 0;
  notes::AppendOutcome outcome = notes::AppendOutcome::extended;
  const TextAsRead* text = nullptr;       // read for a turn that got as far as its text
  std::vector<notes::StoredLine> stored;  // with extended: the lines as they would be stored
};

struct PlanOnly {
  os::FileSystem& fs;
  notes::DatabaseGate& gate;  // held, with the database surveyed
  const notes::Database& db;
  std::span<const notes::Rin> rins;  // in the run's order, each once
  // The text of `rin` as the run would read it; nothing when the run
  // would stop before it (the caller tells why).
  std::function<const TextAsRead*(notes::Rin)> text_of;
  // Each turn, in the run's order; a text that is no text (its not_text
  // set) ends the run after it.
  std::function<void(const PlannedTurn&)> each;
};

struct PlanEnd {
  bool header_damaged = false;  // nothing could be planned at all
  bool stopped = false;         // the run would stop short
};

// Plans the run's turns and counts them in `tally`. Throws os::FileError
// when a file cannot be read.
PlanEnd plan_only(const PlanOnly& run, Tally& tally);

}  // namespace quillet::run

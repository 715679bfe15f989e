// One run of either front end, in the one order every run keeps: the gate
// taken and held (the locks, the survey, the stamps), the note file check,
// the backup and the run's record before the first write (through the
// guard), each individual through the engine's NoteRun, the finish (the
// links made durable, what is reserved taken back), then the net closed
// (the record's end, the manifest's after part) and the database let go.
// The command line drives it in one loop; the screens drive it one
// individual per step, across carry_over. The outcome of each turn is
// judged by the one policy (outcome_policy.h) and counted in the one
// tally (tally.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "notes/database.h"
#include "notes/database_gate.h"
#include "notes/note_engine.h"
#include "notes/note_run.h"
#include "notes/rin.h"
#include "notes/run_order.h"
#include "notes/text_source.h"
#include "notes/write_guard.h"
#include "os/file_system.h"
#include "run/outcome_policy.h"
#include "run/tally.h"

namespace quillet::run {

// Which individuals a run visits and where it starts.
struct RunOrderFrom {
  notes::Target target = notes::Target::none;
  std::vector<notes::Rin> list;  // a group run's entries, position 1 first
  notes::Rin group_stop = 0;
  notes::RunPosition start;
};

// One individual's turn, as the run judged it.
struct Turn {
  notes::AppendOutcome outcome;
  Verdict verdict;
  bool limited = false;  // the text was cut at the line limit
};

class Run {
 public:
  // A run on the database that `gate` holds or will hold; `guard` (may be
  // null) makes the backup and the record before the first write and
  // closes them at the end; each turn is counted in `tally`, which
  // outlives the run.
  Run(os::FileSystem& fs, notes::DatabaseGate& gate, notes::WriteGuard* guard, Tally& tally);
  // What is still reserved is taken back (by the engine's own end, with
  // its files as they are); the net is closed only by close().
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // The gate: the locks on `db`, its survey and its stamps. Why it may not
  // be written, or nothing when it is held.
  std::optional<notes::Refusal> hold(const notes::Database& db, bool notes_required = false);
  // The note file check of a newly chosen database: every record of
  // NOTES2.DAT cleared behind its end marker, after the guard's backup,
  // and the gate's stamps taken again after these writes of its own. The
  // records are not read again when the survey that hold() took just now
  // found none that the check would change. Throws os::FileError.
  void check_note_file(const notes::Database& db);

  // The individuals: the text of each from `text`, in `order`, with
  // `hooks` (may be null) between them.
  void start(const notes::Database& db, std::unique_ptr<notes::TextSource> text, RunOrderFrom order,
             notes::RunHooks* hooks);
  bool started() const { return engine_ != nullptr; }
  // The engine's run, once started.
  notes::NoteRun& engine() { return *engine_; }
  const notes::NoteRun& engine() const { return *engine_; }

  // The turn of `rin`, judged and counted. Throws as NoteRun::extend does
  // (a text that is no text, a failing file), with nothing counted.
  Turn turn(notes::Rin rin, notes::AppendReporter& report);

  // At the run's end, or where it stops: the links not yet durable are
  // synced and what is reserved is taken back; a run that did every
  // individual says so in its record, and nothing is left to resume.
  void finish(bool complete);
  // After a failure between two individuals: what is reserved is taken
  // back (the first failure is the one told).
  void take_back() noexcept;
  // Closes the files the engine holds open (throws the first failing close).
  void close_files();
  // The engine's end: its files let go of (a failing close ignored, as
  // the run is over either way) and what is reserved taken back.
  void end_engine() noexcept;
  // The net closed: the engine's end first, whose end may still take
  // blocks back, then the guard's (the record's end, the manifest's after
  // part). What could not be recorded, in the words both front ends use;
  // empty when nothing failed.
  std::string close();

  const Tally& tally() const { return tally_; }

 private:
  os::FileSystem& fs_;
  notes::DatabaseGate& gate_;
  notes::WriteGuard* guard_;
  Tally& tally_;
  std::optional<notes::Database> surveyed_clean_;  // held just now by a survey that found it clean
  std::unique_ptr<notes::NoteRun> engine_;
};

}  // namespace quillet::run

// One run of the note engine over the individuals of a run, for both
// front ends: the text appended to one individual after another, in the
// run's order (run_order.h). The run owns what lives from one individual
// to the next: the files the engine holds open, the links written but not
// yet synced, the blocks reserved ahead for the individuals after this one
// (note_commit.h) and what the front end keeps while they are reserved.
// Whichever way a run is left, what is still reserved is taken back: by
// finish() at its end, and by the destructor on every other way out.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "notes/database.h"
#include "notes/database_gate.h"
#include "notes/note_engine.h"
#include "notes/rin.h"
#include "notes/run_files.h"
#include "notes/run_order.h"
#include "notes/text_source.h"
#include "notes/write_guard.h"
#include "os/file_system.h"

namespace quillet::notes {

// What a front end does between individuals while blocks are reserved
// ahead; the notes layer knows no terminal.
class RunHooks {
 public:
  virtual ~RunHooks() = default;
  // Kept while turns are reserved between individuals (the interactive
  // program holds the terminal's signals back, so that a Ctrl-C is taken
  // only once what is reserved has been taken back).
  virtual std::shared_ptr<void> hold() = 0;
  // True when a stop waits to be taken (see NoteRun::take_stop).
  virtual bool stop_pending() = 0;
};

class NoteRun {
 public:
  // A run over `db`, whose gate is `gate`, of `target` from `start`, each
  // individual's text taken from `text`; a
  // group run takes `list` (sorted, position 1 first) up to `group_stop`.
  // `guard` (may be null) is asked before the first write of each commit;
  // `hooks` (may be null) between individuals.
  NoteRun(os::FileSystem& fs, DatabaseGate& gate, Database db, std::unique_ptr<TextSource> text,
          Target target, std::vector<Rin> list, Rin group_stop, RunPosition start,
          WriteGuard* guard, RunHooks* hooks);
  // Takes back what is still reserved (nothing when finish() has run).
  ~NoteRun();
  NoteRun(const NoteRun&) = delete;
  NoteRun& operator=(const NoteRun&) = delete;

  // Appends the text to the notes of `rin`, the run's position from now
  // on. Throws as extend_notes does, with what was reserved for the
  // individuals after a failed commit taken back.
  AppendOutcome extend(Rin rin, AppendReporter& report);
  // The run's next position after the current one, given what the last
  // extend counted of INDIV2.DAT, and moves there; none at the run's end.
  std::optional<RunPosition> next();
  // At the end of an individual, when the hooks say a stop waits while
  // turns are reserved: what is reserved is taken back now, so that the
  // files stand as a run that wrote one individual at a time leaves them,
  // and what the hooks kept goes with it. Throws as finish() does.
  void take_stop();
  // Sets where the run stands (a front end that carries it itself).
  void seek(RunPosition at) { at_ = at; }

  // At the end of the run, or where it stops: the links not yet durable
  // are synced and what is reserved is taken back. Throws as
  // sync_unsynced does.
  void finish();
  // finish() has run: the run is over.
  bool finished() const { return finished_; }
  // After a failure between two individuals: what is reserved is taken
  // back, and a failure of that is not told (the first is).
  void take_back() noexcept;
  // Closes the files the engine left open. Throws the first failing
  // close, with every file let go of.
  void close_files();

  const Database& database() const { return db_; }
  Target target() const { return target_; }
  RunPosition position() const { return at_; }
  // The last RIN the run may reach, as the last extend counted it.
  Rin last_rin() const;
  // The text lines the last extend told as read.
  std::uint32_t lines() const { return turn_.lines; }
  // With AppendOutcome::database_refused: why.
  const std::optional<Refusal>& refusal() const { return turn_.refusal; }

 private:
  RunOrder order() const { return {target_, list_, group_stop_}; }
  void between_individuals();

  os::FileSystem& fs_;
  DatabaseGate& gate_;
  Database db_;
  std::unique_ptr<TextSource> text_;
  Target target_;
  std::vector<Rin> list_;
  Rin group_stop_;
  RunPosition at_;
  RunPosition start_;  // where the run began, for the order of its record
  WriteGuard* guard_;
  RunHooks* hooks_;
  RunFiles files_;
  Turn turn_;
  bool finished_ = false;
};

}  // namespace quillet::notes

#include "cli/internal/add_dry_run.h"

#include <optional>
#include <ostream>

#include "cli/internal/add_preview.h"
#include "cli/internal/held_output.h"
#include "notes/database.h"
#include "notes/database_gate.h"
#include "run/map_texts.h"
#include "run/plan_only.h"
#include "run/text_as_read.h"
#include "run/write_refusal.h"

namespace quillet::cli {
namespace {

// The text of the turn at hand, read through the run's own source: read
// once when every individual gets the same, so that a run of one text
// reads it once, and afresh for each when each has its own, so that a map
// keeps one text at a time.
class TextsRead {
 public:
  explicit TextsRead(notes::TextSource& source) : source_(source) {}
  // Nothing when a map's text changed since the map was checked, which
  // stops the run as it stops the run itself (told on `io` as `who`'s).
  const run::TextAsRead* text(CommandIo& io, std::string_view word, notes::Rin rin,
                              const std::string& who) {
    try {
      if (!text_ || !source_.one_for_all()) text_ = run::read_as_run(source_, rin, true);
    } catch (const run::TextChanged& e) {
      complain(io, word,
               e.path() + " changed since the map was checked; " + who +
                   " would be left unchanged, and the run would stop");
      return nullptr;
    }
    return &*text_;
  }

 private:
  notes::TextSource& source_;
  std::optional<run::TextAsRead> text_;
};

// What the dry run says of one individual's turn.
void tell_turn(CommandIo& io, std::string_view word, const DryRun& run,
               const run::PlannedTurn& turn) {
  const std::string who = run.who(turn.rin);
  if (turn.text != nullptr && !turn.text->not_text.empty()) {
    complain(io, word,
             run.texts.name() + " " + turn.text->not_text + " (line " +
                 std::to_string(turn.text->bad_line) + "); " + who +
                 " would be left unchanged, and the run would stop");
    return;
  }
  switch (turn.outcome) {
    case notes::AppendOutcome::rin_not_in_file:
      io.out << who << ": would be refused, it is not in INDIV2.DAT\n";
      return;
    case notes::AppendOutcome::chain_damaged:
      io.out << who << ": would be refused, its notes are damaged; left unchanged\n";
      return;
    case notes::AppendOutcome::notes_full:
      complain(io, word,
               "NOTES2.DAT is full: the notes of " + who +
                   " would be left unchanged, and the run would stop");
      return;
    case notes::AppendOutcome::extended:
      io.out << preview_text(who, turn.stored, turn.text->cut);
      return;
    case notes::AppendOutcome::header_damaged:
    case notes::AppendOutcome::database_refused: return;  // never planned
  }
}

// The dry run itself, said to `io`, whose output is held until the
// database is let go.
int preview_locked(CommandIo& io, std::string_view word, const DryRun& run) {
  // Locked and surveyed as the run would be, while it is read: a run of
  // another program is not read half done. The gate lets go at the end.
  const notes::Database db = notes::Database::in(run.paths.data_dir);
  notes::DatabaseGate gate(io.fs);
  if (const std::string why =
          run::why_not_written(io.fs, gate, db, run.dir, "nothing would be added");
      !why.empty()) {
    complain(io, word, why);
    return kExitFailed;
  }
  TextsRead texts(run.texts);
  run::Tally tally;  // counted as the run counts
  // Every run names each individual once (a list's repeats are skipped,
  // a map's refused), so no turn goes after lines that the files read
  // here do not hold yet.
  const run::PlanEnd end =
      run::plan_only({io.fs, gate, db, run.rins,
                      [&](notes::Rin rin) { return texts.text(io, word, rin, run.who(rin)); },
                      [&](const run::PlannedTurn& turn) { tell_turn(io, word, run, turn); }},
                     tally);
  if (end.header_damaged) {
    complain(io, word, "the header of NOTES2.DAT is damaged; nothing would be added");
    return kExitFailed;
  }
  return run::exit_status(tally, end.stopped);
}

}  // namespace

int dry_run(CommandIo& io, std::string_view word, const DryRun& run) {
  HeldOutput held(io);
  int status = kExitFailed;
  try {
    status = preview_locked(held.io(), word, run);
  } catch (...) {
    held.release();
    throw;
  }
  held.release();
  return status;
}

}  // namespace quillet::cli

#include "cli/add_dry_run.h"

#include <optional>
#include <ostream>

#include "backup/undo.h"
#include "cli/add_preview.h"
#include "cli/held_output.h"
#include "notes/database.h"
#include "notes/database_gate.h"
#include "notes/find_chain.h"
#include "paf/dos_path.h"
#include "paf/individual_file.h"
#include "paf/notes_file.h"
#include "paf/record_file.h"
#include "paf/references.h"
#include "run/map_texts.h"
#include "run/tally.h"
#include "run/text_as_read.h"
#include "run/write_refusal.h"
#include "unicode/printable.h"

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
  auto indiv_file = gate.names().open(io.fs, db.indiv, paf::OpenMode::read_only);
  auto notes_file = gate.names().open(io.fs, db.notes, paf::OpenMode::read_only);
  paf::IndividualFile indiv{paf::borrow_records(*indiv_file, paf::IndividualRecord::kSize)};
  paf::NotesFile notes{paf::borrow_records(*notes_file, paf::kNoteRecordSize)};
  paf::NoteRecord header = paf::read_note_record(notes, 1).record;
  const std::optional<std::uint64_t> first_free = paf::header_next_free_block(header);
  if (!first_free) {
    complain(io, word, "the header of NOTES2.DAT is damaged; nothing would be added");
    return kExitFailed;
  }

  // Where the turns before leave the files: the header and the next block
  // to hand out. Chains are taken as they are: a block at or above the
  // first free one is none of theirs.
  std::uint64_t next_free = *first_free;
  TextsRead texts(run.texts);
  run::Tally tally;  // counted as the run counts, by the engine's outcomes
  bool stopped = false;
  // Every run names each individual once (a list's repeats are skipped,
  // a map's refused), so no turn goes after lines that the files read
  // here do not hold yet.
  for (const std::uint32_t rin : run.rins) {
    const std::string who = run.who(rin);
    const paf::RecordRead<paf::IndividualRecord> person =
        paf::read_individual_at(indiv, paf::rin_record(rin));
    if (person.past_end) {
      tally.count(rin, notes::AppendOutcome::rin_not_in_file, false);
      io.out << who << ": would be refused, it is not in INDIV2.DAT\n";
      continue;
    }
    std::optional<notes::AppendPlanner> planner;
    const std::uint16_t notes_ref = person.record.notes_ref();
    if (!gate.notes_writable(rin)) {
      // Damaged: refused below.
    } else if (notes_ref == 0) {
      planner.emplace(next_free, header);
    } else if (const auto chain = notes::find_chain(notes, notes_ref, *first_free)) {
      planner.emplace(next_free, header, *chain);
    }
    if (!planner) {
      tally.count(rin, notes::AppendOutcome::chain_damaged, false);
      io.out << who << ": would be refused, its notes are damaged; left unchanged\n";
      continue;
    }
    const run::TextAsRead* read = texts.text(io, word, rin, who);
    if (!read) {
      stopped = true;
      break;
    }
    const run::TextAsRead& text = *read;
    if (!text.not_text.empty()) {
      complain(io, word,
               run.texts.name() + " " + text.not_text + " (line " + std::to_string(text.bad_line) +
                   "); " + who + " would be left unchanged, and the run would stop");
      stopped = true;
      break;
    }
    const TurnPreview turn = preview_turn(std::move(*planner), text.lines);
    if (turn.plan.notes_full) {
      complain(io, word,
               "NOTES2.DAT is full: the notes of " + who +
                   " would be left unchanged, and the run would stop");
      tally.count(rin, notes::AppendOutcome::notes_full, false);
      stopped = true;
      break;
    }
    tally.count(rin, notes::AppendOutcome::extended, text.cut);
    io.out << preview_text(who, turn.stored, text.cut);
    if (turn.plan.header) header = *turn.plan.header;
    next_free += turn.plan.new_blocks.size();
  }
  indiv_file->close();
  notes_file->close();
  return run::exit_status(tally, stopped);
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

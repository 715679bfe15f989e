// extend_notes reads as the engine's outline: open and check, then either
// the turn that was planned ahead, or find where the text goes, read the
// text into the plan, plan the individuals that come next, commit.
#include "notes/note_engine.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "notes/append_plan.h"
#include "notes/commit_log.h"
#include "notes/note_commit.h"
#include "notes/turn_planner.h"
#include "notes/turn_text.h"
#include "paf/individual_file.h"
#include "paf/notes_file.h"
#include "paf/record_file.h"
#include "paf/references.h"

namespace quillet::notes {
namespace {

// How far a run plans ahead, the size of a group (kMostAhead turns at
// most, note_engine.h): enough that its one or two syncs cost little
// beside the records it writes on storage that takes milliseconds a sync,
// few enough that the plans held in memory and what a run stopped short
// takes back stay small.
constexpr std::uint64_t kAheadBlockBytes = 512 * 1024;
// A longer text is planned one individual at a time: its own blocks cost
// more than the syncs.
constexpr std::size_t kAheadTextBytes = 64 * 1024;

AppendOutcome refuse(AppendReporter& report, AppendOutcome why) {
  report.refused(why);
  return why;
}

// The text as read for the first individual, for those planned after it.
struct KeptText {
  std::vector<std::string> lines;  // as the planner took them
  std::size_t bytes = 0;
  bool whole = true;       // false: too long to keep, nothing is planned ahead
  std::uint32_t read = 0;  // lines read, the one over the limit included
};

// The text of `rin` for a turn planned ahead, read as its own turn would
// read it; nothing when it is too long to keep or would be refused as no
// text. Throws os::FileError when it cannot be read.
std::optional<KeptText> read_kept_text(TextSource& text, Rin rin) {
  text.open(rin);
  KeptText kept;
  TurnText lines(text);
  while (std::optional<std::string> line = lines.next()) {
    kept.bytes += line->size() + 1;
    if (kept.bytes > kAheadTextBytes) break;
    kept.lines.push_back(std::move(*line));
  }
  kept.read = lines.count();
  text.close();
  if (!lines.why_not().empty() || kept.bytes > kAheadTextBytes) return std::nullopt;
  return kept;
}

// The text of `rin`, when each individual has a text of its own, as its
// own turn would read it, for a turn planned ahead; nothing when it is too
// long to keep, would be refused as no text or cannot be read (its own
// turn then reads it and says so, after the individuals before it have
// theirs, as separate runs would leave them).
std::optional<KeptText> read_own_text(TextSource& text, Rin rin) {
  try {
    return read_kept_text(text, rin);
  } catch (const os::FileError&) {
    try {
      text.close();
    } catch (const os::FileError&) {
      // The text is let go of all the same; its own turn tells.
    }
    return std::nullopt;
  }
}

// Reads the individual's text from its start into the plan, up to the
// line limit; stops early when the notes file is full. With `all`, every
// line goes there too (the run's record).
void read_text(TextSource& text, std::uint32_t& count, AppendReporter& report,
               AppendPlanner& planner, KeptText& kept, std::vector<std::string>* all) {
  TurnText lines(text);
  while (!planner.full()) {
    std::optional<std::string> cleaned = lines.next();
    count = lines.count();
    if (lines.cut()) report.line_limit();
    if (!cleaned && lines.why_not().empty()) break;
    report.line_read(count);
    // Nothing is written before the whole text is read, so a refused line
    // leaves this individual's notes as they were.
    if (!cleaned) throw text::NotTextFile(text.name(), std::string(lines.why_not()));
    planner.add_line(*cleaned);
    if (all) all->push_back(*cleaned);
    if (kept.whole) {
      kept.bytes += cleaned->size() + 1;
      kept.whole = kept.bytes <= kAheadTextBytes;
      kept.lines.push_back(std::move(*cleaned));
    }
  }
}

// Where the turns planned so far leave the files.
struct FilesAhead {
  NoteRecord header{};
  std::uint64_t next_free = 0;
  std::uint64_t length = 0;
};

// The turn of RIN `rin`, planned on the files as `at` says, with the
// text's lines; refused when its notes are damaged, nothing when it cannot
// be planned ahead (not in the file, or the text would not fit). Chains
// are taken as they were before the stretch: a block at or above
// `chain_limit` is no block of theirs.
std::optional<PlannedTurn> plan_turn(paf::IndividualFile& indiv, paf::NotesFile& notes,
                                     const DatabaseGate& gate, Rin rin, const KeptText& text,
                                     const FilesAhead& at, std::uint64_t chain_limit) {
  const std::uint32_t record = rin_record(rin);
  if (record < 2) return std::nullopt;
  const paf::RecordRead<paf::IndividualRecord> individual = paf::read_individual_at(indiv, record);
  if (individual.past_end) return std::nullopt;

  PlannedTurn t;
  t.rin = rin;
  t.indiv_record = record;
  t.individual = individual.record;
  t.header_before = at.header;
  t.length_before = at.length;
  t.next_free_before = at.next_free;
  std::optional<AppendPlanner> planner = turn_planner(notes, gate, rin, t.individual.notes_ref(),
                                                      at.next_free, at.header, chain_limit);
  if (!planner) {  // damaged: refused in its turn
    t.refused = true;
    return t;
  }
  for (const std::string& line : text.lines) {
    if (planner->full()) break;
    planner->add_line(line);
  }
  t.plan = planner->finish();
  if (t.plan.notes_full) return std::nullopt;
  return t;
}

// The turns of the `upcoming` individuals, planned on the files as `now`
// leaves them, as far as they go: not past one that cannot be planned, nor
// past one that comes twice.
std::vector<PlannedTurn> plan_ahead(paf::IndividualFile& indiv, paf::NotesFile& notes,
                                    const DatabaseGate& gate, const PlannedTurn& now,
                                    const KeptText& text, TextSource& source,
                                    const std::vector<Rin>& upcoming, std::uint64_t chain_limit) {
  std::vector<PlannedTurn> ahead;
  const bool own_texts = !source.one_for_all();
  if (!own_texts && !text.whole) return ahead;
  FilesAhead at{now.plan.header.value_or(now.header_before),
                now.next_free_before + now.plan.new_blocks.size(), now.length_before};
  if (!now.plan.new_blocks.empty()) {
    at.length = std::max(at.length, at.next_free * paf::kNoteBlockSize);
  }
  std::uint64_t bytes = 0;
  // Room for the whole group at once: a vector that doubles holds the
  // turns twice over while it moves them.
  ahead.reserve(std::min(upcoming.size(), kMostAhead));
  std::vector<Rin> seen{now.rin};
  for (const Rin rin : upcoming) {
    if (ahead.size() >= kMostAhead || bytes >= kAheadBlockBytes) break;
    if (std::find(seen.begin(), seen.end(), rin) != seen.end()) break;
    seen.push_back(rin);
    std::optional<KeptText> its_own;
    if (own_texts) {
      its_own = read_own_text(source, rin);
      if (!its_own) break;
    }
    std::optional<PlannedTurn> t =
        plan_turn(indiv, notes, gate, rin, its_own ? *its_own : text, at, chain_limit);
    if (!t) break;
    t->lines = its_own ? its_own->read : now.lines;
    if (t->plan.header) at.header = *t->plan.header;
    if (!t->plan.new_blocks.empty()) {
      at.next_free += t->plan.new_blocks.size();
      at.length = std::max(at.length, at.next_free * paf::kNoteBlockSize);
      bytes += t->plan.new_blocks.size() * paf::kNoteBlockSize;
    }
    ahead.push_back(std::move(*t));
  }
  return ahead;
}

// The lines a turn planned ahead tells as read, as its own reading would.
void tell_lines(AppendReporter& report, std::uint32_t lines) {
  for (std::uint32_t n = 1; n <= std::min(lines, kLineLimit); ++n) report.line_read(n);
  if (lines > kLineLimit) report.line_limit();
}

// The turn of an individual planned ahead: its link only.
AppendOutcome take_reserved_turn(RunFiles& files, Turn& now, AppendReporter& report,
                                 DatabaseGate& gate, paf::NotesFile& notes,
                                 paf::IndividualFile& indiv) {
  ReservedTurns& reserved = files.reserved;
  const ReservedTurn& turn = reserved.turns.front();
  if (turn.refused) {
    reserved.turns.pop_front();
    if (reserved.empty()) reserved.clear();
    return refuse(report, AppendOutcome::chain_damaged);
  }
  tell_lines(report, turn.lines);
  now.lines = turn.lines;
  const bool links_indiv = turn.link.individual.has_value();
  const bool links_notes = !turn.link.records.empty();
  report.committing();
  // A run without a record keeps the individuals holding the text a
  // prefix of the run: nothing else would tell them after a power loss.
  commit_reserved(notes, indiv, files.unsynced, reserved, /*keep_prefix=*/now.log == nullptr);
  gate.restamp(files.indiv.get(), files.notes.get(), links_indiv, links_notes);
  return AppendOutcome::extended;
}

}  // namespace

void close_engine_files(RunFiles& files, TextSource& text) {
  for (auto* slot : {&files.indiv, &files.notes}) {
    if (*slot) {
      auto file = std::move(*slot);
      file->close();
    }
  }
  text.close();
}

AppendOutcome extend_notes(os::FileSystem& fs, const Database& db, DatabaseGate& gate,
                           RunFiles& files, TextSource& text, AppendReporter& report, Turn& turn) {
  close_engine_files(files, text);
  turn.lines = 0;
  turn.refusal.reset();
  report.started();

  // The individual, and the RINs that a run over several may reach.
  files.indiv = gate.names().open(fs, db.indiv, os::OpenMode::read_write);
  paf::IndividualFile indiv{paf::borrow_records(*files.indiv, paf::IndividualRecord::kSize)};
  // Whole records only: the RIN of an incomplete last record must never
  // come up.
  const std::uint64_t records = indiv.records.length() / paf::IndividualRecord::kSize;
  turn.individuals = static_cast<Rin>(
      std::min<std::uint64_t>(records > 0 ? records - 1 : 0, std::numeric_limits<Rin>::max()));
  const std::uint32_t indiv_record = rin_record(turn.rin);
  std::optional<paf::RecordRead<paf::IndividualRecord>> individual;
  if (indiv_record >= 2) individual = paf::read_individual_at(indiv, indiv_record);
  if (!individual || individual->past_end) return refuse(report, AppendOutcome::rin_not_in_file);

  files.notes = gate.names().open(fs, db.notes, os::OpenMode::read_write);
  turn.refusal = gate.check(db, files.indiv.get(), files.notes.get());
  if (turn.refusal) {
    // Nothing may be written now, not even the taking back of what was
    // reserved: the files may be someone else's by now.
    files.reserved.clear();
    return AppendOutcome::database_refused;
  }
  paf::NotesFile notes{paf::borrow_records(*files.notes, paf::kNoteRecordSize)};
  if (!files.reserved.empty()) {
    if (gate.surveys() != files.reserved.survey) {
      // Someone else changed the files since the turns were planned: what
      // was reserved is theirs to keep now, and is not written over.
      files.reserved.clear();
    } else if (files.reserved.turns.front().rin != turn.rin) {
      release_reserved(notes, indiv, files.reserved);
    } else {
      return take_reserved_turn(files, turn, report, gate, notes, indiv);
    }
  }
  if (!gate.notes_writable(turn.rin)) return refuse(report, AppendOutcome::chain_damaged);
  text.open(turn.rin);

  // Where the new text goes: a new chain, or the end of the old one.
  const NoteRecord header = paf::read_note_record(notes, 1).record;
  const std::optional<std::uint64_t> next_free = paf::header_next_free_block(header);
  if (!next_free) return refuse(report, AppendOutcome::header_damaged);
  std::optional<AppendPlanner> planner = turn_planner(
      notes, gate, turn.rin, individual->record.notes_ref(), *next_free, header, *next_free);
  if (!planner) return refuse(report, AppendOutcome::chain_damaged);

  KeptText kept;
  std::vector<std::string> all_lines;
  const bool recording = turn.log && turn.log->wants_text();
  read_text(text, turn.lines, report, *planner, kept, recording ? &all_lines : nullptr);
  PlannedTurn now;
  now.plan = planner->finish();
  if (now.plan.notes_full) return refuse(report, AppendOutcome::notes_full);
  now.rin = turn.rin;
  now.lines = turn.lines;
  now.indiv_record = indiv_record;
  now.individual = individual->record;
  now.header_before = header;
  now.length_before = notes.records.length();
  now.next_free_before = *next_free;
  std::vector<PlannedTurn> ahead;
  if (turn.upcoming) {
    ahead = plan_ahead(indiv, notes, gate, now, kept, text, turn.upcoming(turn.individuals),
                       *next_free);
  }

  if (recording) turn.log->take_text(std::move(all_lines), turn.lines > kLineLimit);
  report.committing();
  std::function<void()> record;
  if (turn.log) record = [&] { turn.log->before_commit(now, ahead, turn.run); };
  commit(notes, indiv, now, ahead, files.unsynced, files.reserved, record);
  // What the turns were planned under.
  if (!files.reserved.empty()) files.reserved.survey = gate.surveys();
  gate.restamp(files.indiv.get(), files.notes.get(), now.plan.new_notes_ref.has_value(), true);
  return AppendOutcome::extended;
}

}  // namespace quillet::notes

// extend_notes reads as the engine's outline: open and check, then either
// the turn that was planned ahead, or find where the text goes, read the
// text into the plan, plan the individuals that come next, commit.
#include "import/note_engine.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "import/append_plan.h"
#include "import/find_chain.h"
#include "import/note_commit.h"
#include "import/text_filter.h"
#include "import/text_lines.h"
#include "paf/data_files.h"
#include "paf/individual_file.h"
#include "paf/notes_file.h"
#include "paf/record_file.h"
#include "paf/references.h"

namespace quillet::import {
namespace {

constexpr double kLineLimit = 704;
// How far a run plans ahead (kMostAhead turns at most, note_engine.h):
// enough turns that the one sync of NOTES2.DAT for their blocks costs
// little beside the sync each link needs, few enough that a run stopped
// short has little to take back.
constexpr std::uint64_t kAheadBlockBytes = 256 * 1024;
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
  bool whole = true;  // false: too long to keep, nothing is planned ahead
  double read = 0;    // lines read, the one over the limit included
};

// The text at `path` as a turn of its own would read it, for a turn
// planned ahead; nothing when it is too long to keep or would be refused
// as no text (its own turn then reads it and says so).
std::optional<KeptText> read_kept_text(paf::FileSystem& fs, const std::string& path) {
  auto file = fs.open(path, paf::OpenMode::read_only);
  TextLineReader lines(*file);
  KeptText kept;
  while (!lines.at_end()) {
    const std::optional<TextLine> line = lines.next();
    kept.read += 1;
    if (kept.read == kLineLimit + 1) break;
    std::optional<std::string> cleaned;
    if (!line->too_long) cleaned = clean_line(line->bytes);
    kept.bytes += cleaned ? cleaned->size() + 1 : 0;
    if (!cleaned || kept.bytes > kAheadTextBytes) {
      file->close();
      return std::nullopt;
    }
    kept.lines.push_back(std::move(*cleaned));
  }
  file->close();
  return kept;
}

// Reads the text file from its start into the plan, up to the line limit;
// stops early when the notes file is full.
void read_text(paf::File& text, state::ProgramState& st, AppendReporter& report,
               AppendPlanner& planner, KeptText& kept) {
  TextLineReader lines(text);
  while (!lines.at_end() && !planner.full()) {
    const std::optional<TextLine> line = lines.next();
    st.text_line_count += 1;
    if (st.text_line_count == kLineLimit + 1) {
      report.line_limit();
      break;
    }
    report.line_read(st.text_line_count);
    // Nothing is written before the whole text is read, so a refused line
    // leaves this individual's notes as they were.
    if (line->too_long) {
      throw NotTextFile(paf::FileOp::convert, text.path(), 0, "line longer than 32767 bytes");
    }
    std::optional<std::string> cleaned = clean_line(line->bytes);
    if (!cleaned) {
      throw NotTextFile(paf::FileOp::convert, text.path(), 0,
                        "a control byte that no text file holds");
    }
    planner.add_line(*cleaned);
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
                                     WriteGate& gate, double rin, const KeptText& text,
                                     const FilesAhead& at, std::uint64_t chain_limit) {
  const std::uint32_t record = paf::rin_record(rin);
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
  std::optional<AppendPlanner> planner;
  const std::uint16_t notes_ref = t.individual.notes_ref();
  if (!gate.notes_writable(rin)) {
    // Damaged: refused in its turn.
  } else if (notes_ref == 0) {
    planner.emplace(at.next_free, at.header);
  } else if (const std::optional<ChainEnd> chain = find_chain(notes, notes_ref, chain_limit)) {
    planner.emplace(at.next_free, at.header, *chain);
  }
  if (!planner) {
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

// What plan_ahead reads the upcoming texts with, when each individual
// has its own.
struct OwnTexts {
  paf::FileSystem& fs;
  const UpcomingText& text_of;
};

// The turns of the `upcoming` individuals, planned on the files as `now`
// leaves them, as far as they go: not past one that cannot be planned, nor
// past one that comes twice.
std::vector<PlannedTurn> plan_ahead(paf::IndividualFile& indiv, paf::NotesFile& notes,
                                    WriteGate& gate, const PlannedTurn& now, const KeptText& text,
                                    const std::vector<double>& upcoming, std::uint64_t chain_limit,
                                    const OwnTexts& own) {
  std::vector<PlannedTurn> ahead;
  if (!own.text_of && !text.whole) return ahead;
  FilesAhead at{now.plan.header.value_or(now.header_before),
                now.next_free_before + now.plan.new_blocks.size(), now.length_before};
  if (!now.plan.new_blocks.empty()) {
    at.length = std::max(at.length, at.next_free * paf::kNoteBlockSize);
  }
  std::uint64_t bytes = 0;
  std::vector<double> seen{now.rin};
  for (const double rin : upcoming) {
    if (ahead.size() >= kMostAhead || bytes >= kAheadBlockBytes) break;
    if (std::find(seen.begin(), seen.end(), rin) != seen.end()) break;
    seen.push_back(rin);
    std::optional<KeptText> its_own;
    if (own.text_of) {
      its_own = read_kept_text(own.fs, own.text_of(rin));
      if (!its_own) break;
    }
    const KeptText& its_text = its_own ? *its_own : text;
    std::optional<PlannedTurn> t = plan_turn(indiv, notes, gate, rin, its_text, at, chain_limit);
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
void tell_lines(AppendReporter& report, double lines) {
  for (double n = 1; n <= std::min(lines, kLineLimit); ++n) report.line_read(n);
  if (lines > kLineLimit) report.line_limit();
}

// The turn of an individual planned ahead: its link only.
AppendOutcome take_reserved_turn(state::OpenFiles& files, state::ProgramState& st,
                                 AppendReporter& report, WriteGate& gate, paf::NotesFile& notes,
                                 paf::IndividualFile& indiv) {
  state::ReservedTurns& reserved = files.reserved;
  const state::ReservedTurn& turn = reserved.turns.front();
  if (turn.refused) {
    reserved.turns.pop_front();
    if (reserved.empty()) reserved.clear();
    return refuse(report, AppendOutcome::chain_damaged);
  }
  tell_lines(report, turn.lines);
  st.text_line_count = turn.lines;
  const bool links_indiv = turn.individual.has_value();
  const bool links_notes = !turn.link.empty();
  report.committing();
  commit_reserved(notes, indiv, files.unsynced, reserved);
  gate.written(links_indiv, links_notes);
  return AppendOutcome::extended;
}

}  // namespace

void close_engine_files(state::OpenFiles& files) {
  for (auto* slot : {&files.indiv, &files.notes, &files.text}) {
    if (*slot) {
      auto file = std::move(*slot);
      file->close();
    }
  }
}

AppendOutcome extend_notes(paf::FileSystem& fs, state::OpenFiles& files, state::ProgramState& st,
                           AppendReporter& report, WriteGate& gate, const UpcomingRins& upcoming,
                           const UpcomingText& text_of) {
  close_engine_files(files);
  st.text_line_count = 0;
  report.started();

  // The individual, and the RINs that a run over several may reach.
  st.notes_path = paf::data_file_paths(st.data_dir).notes;
  files.indiv = files.found.open(fs, st.indiv_path, paf::OpenMode::read_write);
  paf::IndividualFile indiv{paf::borrow_records(*files.indiv, paf::IndividualRecord::kSize)};
  // Whole records only: the RIN of an incomplete last record must never
  // come up.
  st.last_rin = std::floor(paf::individual_count_by_length(indiv));
  if (st.target_kind == "G" && st.last_rin > st.group_stop_rin) st.last_rin = st.group_stop_rin;
  const std::uint32_t indiv_record = paf::rin_record(st.current_rin);
  std::optional<paf::RecordRead<paf::IndividualRecord>> individual;
  if (indiv_record >= 2) individual = paf::read_individual_at(indiv, indiv_record);
  if (!individual || individual->past_end) return refuse(report, AppendOutcome::rin_not_in_file);

  files.notes = files.found.open(fs, st.notes_path, paf::OpenMode::read_write);
  if (!gate.database_writable()) {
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
    } else if (files.reserved.turns.front().rin != st.current_rin) {
      release_reserved(notes, indiv, files.reserved);
    } else {
      return take_reserved_turn(files, st, report, gate, notes, indiv);
    }
  }
  if (!gate.notes_writable(st.current_rin)) return refuse(report, AppendOutcome::chain_damaged);
  files.text = files.found.open(fs, st.text_path, paf::OpenMode::read_only);

  // Where the new text goes: a new chain, or the end of the old one.
  const NoteRecord header = paf::read_note_record(notes, 1).record;
  const std::optional<std::uint64_t> next_free =
      paf::next_free_block(paf::parse_last_block(header));
  if (!next_free) return refuse(report, AppendOutcome::header_damaged);
  std::optional<AppendPlanner> planner;
  const std::uint16_t notes_ref = individual->record.notes_ref();
  if (notes_ref == 0) {
    planner.emplace(*next_free, header);
  } else {
    const std::optional<ChainEnd> chain = find_chain(notes, notes_ref, *next_free);
    if (!chain) return refuse(report, AppendOutcome::chain_damaged);
    planner.emplace(*next_free, header, *chain);
  }

  KeptText text;
  read_text(*files.text, st, report, *planner, text);
  PlannedTurn now;
  now.plan = planner->finish();
  if (now.plan.notes_full) return refuse(report, AppendOutcome::notes_full);
  now.rin = st.current_rin;
  now.lines = st.text_line_count;
  now.indiv_record = indiv_record;
  now.individual = individual->record;
  now.header_before = header;
  now.length_before = notes.records.length();
  now.next_free_before = *next_free;
  std::vector<PlannedTurn> ahead;
  if (upcoming) {
    ahead = plan_ahead(indiv, notes, gate, now, text, upcoming(st), *next_free, {fs, text_of});
  }

  report.committing();
  commit(notes, indiv, now, ahead, files.unsynced, files.reserved);
  if (!files.reserved.empty()) {
    // What the turns were planned under, and where they are reserved.
    files.reserved.survey = gate.surveys();
    files.reserved.indiv_path = st.indiv_path;
    files.reserved.notes_path = st.notes_path;
  }
  gate.written(now.plan.new_notes_ref.has_value(), true);
  return AppendOutcome::extended;
}

}  // namespace quillet::import

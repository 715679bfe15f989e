// extend_notes reads as the engine's outline: open and check, find where
// the text goes, read the text into the plan, commit.
#include "import/note_engine.h"

#include <cmath>
#include <optional>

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

AppendOutcome refuse(AppendReporter& report, AppendOutcome why) {
  report.refused(why);
  return why;
}

// Reads the text file from its start into the plan, up to the line limit;
// stops early when the notes file is full.
void read_text(paf::File& text, state::ProgramState& st, AppendReporter& report,
               AppendPlanner& planner) {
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
    const std::optional<std::string> cleaned = clean_line(line->bytes);
    if (!cleaned) {
      throw NotTextFile(paf::FileOp::convert, text.path(), 0,
                        "a control byte that no text file holds");
    }
    planner.add_line(*cleaned);
  }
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
                           AppendReporter& report, WriteGate& gate) {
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
  if (!gate.database_writable()) return AppendOutcome::database_refused;
  if (!gate.notes_writable(st.current_rin)) return refuse(report, AppendOutcome::chain_damaged);
  paf::NotesFile notes{paf::borrow_records(*files.notes, paf::kNoteRecordSize)};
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

  read_text(*files.text, st, report, *planner);
  const AppendPlan plan = planner->finish();
  if (plan.notes_full) return refuse(report, AppendOutcome::notes_full);

  report.committing();
  commit(notes, indiv, indiv_record, individual->record, plan, files.unsynced, st.current_rin);
  gate.written();
  return AppendOutcome::extended;
}

}  // namespace quillet::import

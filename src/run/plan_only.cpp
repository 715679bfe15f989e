#include "run/plan_only.h"

#include <optional>

#include "notes/turn_planner.h"
#include "paf/individual_file.h"
#include "paf/notes_file.h"
#include "paf/record_file.h"
#include "paf/references.h"
#include "run/outcome_policy.h"

namespace quillet::run {

TurnPreview preview_turn(notes::AppendPlanner planner, std::span<const std::string> lines) {
  planner.keep_stored_lines();
  for (const std::string& line : lines) {
    if (planner.full()) break;
    planner.add_line(line);
  }
  TurnPreview preview;
  preview.plan = planner.finish();
  preview.stored = planner.stored_lines();
  return preview;
}

namespace {

// Where the turns before leave the files: the header and the next block
// to hand out. Chains are taken as they are: a block at or above the
// first free one is none of theirs.
struct FilesAt {
  paf::NoteRecord header;
  std::uint64_t first_free = 0;
  std::uint64_t next_free = 0;
};

// The turn of `rin` planned on the files as `at` says, which then says
// where it leaves them; nothing when the run stops before its text.
std::optional<PlannedTurn> plan_one(const PlanOnly& run, paf::IndividualFile& indiv,
                                    paf::NotesFile& notes, notes::Rin rin, FilesAt& at) {
  PlannedTurn turn;
  turn.rin = rin;
  const paf::RecordRead<paf::IndividualRecord> person =
      paf::read_individual_at(indiv, paf::rin_record(rin));
  if (person.past_end) {
    turn.outcome = notes::AppendOutcome::rin_not_in_file;
    return turn;
  }
  std::optional<notes::AppendPlanner> planner = notes::turn_planner(
      notes, run.gate, rin, person.record.notes_ref(), at.next_free, at.header, at.first_free);
  if (!planner) {
    turn.outcome = notes::AppendOutcome::chain_damaged;
    return turn;
  }
  turn.text = run.text_of(rin);
  if (turn.text == nullptr) return std::nullopt;
  if (!turn.text->not_text.empty()) return turn;
  TurnPreview preview = preview_turn(std::move(*planner), turn.text->lines);
  turn.outcome =
      preview.plan.notes_full ? notes::AppendOutcome::notes_full : notes::AppendOutcome::extended;
  turn.stored = std::move(preview.stored);
  if (preview.plan.header) at.header = *preview.plan.header;
  at.next_free += preview.plan.new_blocks.size();
  return turn;
}

}  // namespace

PlanEnd plan_only(const PlanOnly& run, Tally& tally) {
  auto indiv_file = run.gate.names().open(run.fs, run.db.indiv, os::OpenMode::read_only);
  auto notes_file = run.gate.names().open(run.fs, run.db.notes, os::OpenMode::read_only);
  paf::IndividualFile indiv{paf::borrow_records(*indiv_file, paf::IndividualRecord::kSize)};
  paf::NotesFile notes{paf::borrow_records(*notes_file, paf::kNoteRecordSize)};
  FilesAt at;
  at.header = paf::read_note_record(notes, 1).record;
  const std::optional<std::uint64_t> first_free = paf::header_next_free_block(at.header);
  PlanEnd end;
  if (!first_free) {
    end.header_damaged = true;
    return end;
  }
  at.first_free = at.next_free = *first_free;
  for (const notes::Rin rin : run.rins) {
    const std::optional<PlannedTurn> turn = plan_one(run, indiv, notes, rin, at);
    if (!turn) {
      end.stopped = true;
      break;
    }
    const bool no_text = turn->text != nullptr && !turn->text->not_text.empty();
    if (!no_text) tally.count(rin, turn->outcome, turn->text != nullptr && turn->text->cut);
    run.each(*turn);
    const Verdict verdict = verdict_of(turn->outcome);
    if (no_text || (verdict != Verdict::goes_on && verdict != Verdict::skips)) {
      end.stopped = true;
      break;
    }
  }
  indiv_file->close();
  notes_file->close();
  return end;
}

}  // namespace quillet::run

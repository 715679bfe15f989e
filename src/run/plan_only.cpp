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

PlanEnd plan_only(const PlanOnly& run, Tally& tally) {
  auto indiv_file = run.gate.names().open(run.fs, run.db.indiv, paf::OpenMode::read_only);
  auto notes_file = run.gate.names().open(run.fs, run.db.notes, paf::OpenMode::read_only);
  paf::IndividualFile indiv{paf::borrow_records(*indiv_file, paf::IndividualRecord::kSize)};
  paf::NotesFile notes{paf::borrow_records(*notes_file, paf::kNoteRecordSize)};
  paf::NoteRecord header = paf::read_note_record(notes, 1).record;
  const std::optional<std::uint64_t> first_free = paf::header_next_free_block(header);
  PlanEnd end;
  if (!first_free) {
    end.header_damaged = true;
    return end;
  }
  // Where the turns before leave the files: the header and the next block
  // to hand out. Chains are taken as they are: a block at or above the
  // first free one is none of theirs.
  std::uint64_t next_free = *first_free;
  for (const notes::Rin rin : run.rins) {
    PlannedTurn turn;
    turn.rin = rin;
    const paf::RecordRead<paf::IndividualRecord> person =
        paf::read_individual_at(indiv, paf::rin_record(rin));
    std::optional<notes::AppendPlanner> planner;
    if (person.past_end) {
      turn.outcome = notes::AppendOutcome::rin_not_in_file;
    } else {
      planner = notes::turn_planner(notes, run.gate, rin, person.record.notes_ref(), next_free,
                                    header, *first_free);
      if (!planner) turn.outcome = notes::AppendOutcome::chain_damaged;
    }
    if (planner) {
      turn.text = run.text_of(rin);
      if (turn.text == nullptr) {
        end.stopped = true;
        break;
      }
      if (!turn.text->not_text.empty()) {
        run.each(turn);
        end.stopped = true;
        break;
      }
      TurnPreview preview = preview_turn(std::move(*planner), turn.text->lines);
      turn.outcome = preview.plan.notes_full ? notes::AppendOutcome::notes_full
                                             : notes::AppendOutcome::extended;
      turn.stored = std::move(preview.stored);
      if (preview.plan.header) header = *preview.plan.header;
      next_free += preview.plan.new_blocks.size();
    }
    tally.count(rin, turn.outcome, turn.text != nullptr && turn.text->cut);
    run.each(turn);
    if (verdict_of(turn.outcome) != Verdict::goes_on &&
        verdict_of(turn.outcome) != Verdict::skips) {
      end.stopped = true;
      break;
    }
  }
  indiv_file->close();
  notes_file->close();
  return end;
}

}  // namespace quillet::run

/*
 * Turns a commit's planned writes into link descriptions, and later reads the same places back in
 * the same form, so that decide_resume can compare them as plain strings. Both sides must
 * therefore format pointers and digest records alike. Once a decision is made, the header and
 * length it carries are put back into the notes file.
 */
#include "backup/resume/run_files.h"

#include <cassert>

namespace quillet::backup {
namespace {

std::vector<std::uint8_t> joined(const std::vector<paf::NoteRecord>& records) {
  std::vector<std::uint8_t> bytes;
  for (const paf::NoteRecord& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
  return bytes;
}

}  // namespace

RecordedLink pointer_link(std::uint32_t record, std::uint16_t before, std::uint16_t after) {
  return {RecordedLink::Kind::notes_pointer,
          record,
          1,
          std::to_string(before),
          std::to_string(after),
          {}};
}

RecordedLink chain_link(const std::vector<ChainWrite>& writes, bool last_block_whole) {
  assert(!writes.empty() && (!last_block_whole || writes.size() >= 2));
  const std::size_t count = last_block_whole ? 2 : 1;
  // Four writes with last_block_whole give from = 2: the digests cover writes 2 and 3, and writes
  // 0 and 1 go to `others` by number only. The probe reads l.record + i, so the two digested
  // records must be adjacent and ascending.
  const std::size_t from = writes.size() - count;
  RecordedLink l;
  l.kind = RecordedLink::Kind::chain_end;
  l.record = writes[from].record;
  l.count = static_cast<std::uint32_t>(count);
  std::vector<paf::NoteRecord> before;
  std::vector<paf::NoteRecord> after;
  for (std::size_t i = from; i < writes.size(); ++i) {
    before.push_back(writes[i].before);
    after.push_back(writes[i].after);
  }
  l.before = link_digest(joined(before));
  l.after = link_digest(joined(after));
  for (std::size_t i = 0; i < from; ++i) l.others.push_back(writes[i].record);
  return l;
}

NotesNow notes_now(paf::NotesFile& notes) {
  return {paf::read_note_record(notes, 1).record, notes.records.length(), std::nullopt};
}

NotesNow notes_now(paf::NotesFile& notes, const paf::NotesSurvey& survey) {
  NotesNow now = notes_now(notes);
  HighestReached reached;
  // Walks down from the highest block, so the first owned one is the answer; block 0 is skipped
  // and stays as "none".
  for (std::size_t b = survey.owner.size(); b-- > 1;) {
    if (survey.owner[b] != 0) {
      reached = {static_cast<std::uint32_t>(b), survey.owner[b]};
      break;
    }
  }
  now.reached = reached;
  return now;
}

LinkProbe link_probe(paf::IndividualFile& indiv, paf::NotesFile& notes) {
  // Holds references: both files must outlive the probe.
  return [&indiv, &notes](const RecordedLink& l) -> std::optional<std::string> {
    if (l.kind == RecordedLink::Kind::notes_pointer) {
      const paf::RecordRead<paf::IndividualRecord> r = paf::read_individual_at(indiv, l.record);
      if (r.past_end) return std::nullopt;
      return std::to_string(r.record.notes_ref());
    }
    std::vector<paf::NoteRecord> records;
    for (std::uint32_t i = 0; i < l.count; ++i) {
      const paf::RecordRead<paf::NoteRecord> r = paf::read_note_record(notes, l.record + i);
      if (r.past_end) return std::nullopt;
      records.push_back(r.record);
    }
    return link_digest(joined(records));
  };
}

// Needs a resumable decision: one that is `changed`, or for a finished run, has a zeroed header
// and length 0, which would be written here and empty the file.
void take_back_unreached(paf::NotesFile& notes, const ResumeDecision& d) {
  const NotesNow now = notes_now(notes);
  if (now.header == d.header && now.length == d.length) return;
  if (now.header != d.header) paf::write_note_record(notes, 1, d.header);
  if (now.length > d.length) notes.records.truncate(d.length);
  notes.records.sync();
}

}  // namespace quillet::backup

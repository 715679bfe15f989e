#include "paf/notes_survey.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "paf/end_marker.h"
#include "paf/references.h"

namespace quillet::paf {
namespace {

constexpr std::uint32_t kBlockNumbers = 65536;
constexpr std::size_t kChunkBlocks = 1024;  // 256 KiB a read

bool is_blank(std::uint8_t c) { return c == ' ' || c == 0; }
bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Blanks, digits, blanks (all blank reads as 0 and counts as whole): the
// form the header is written in. Anything else is no block number.
bool whole_in_form(const NoteRecord& header) {
  std::size_t i = 1;
  const std::size_t end = 11;
  while (i < end && is_blank(header[i])) ++i;
  while (i < end && is_digit(header[i])) ++i;
  while (i < end && is_blank(header[i])) ++i;
  return i == end;
}

// How many records of the block at `b` (256 bytes) the note file check
// would change. `second_whole`: the file holds the whole second half; the
// check leaves a record the file does not wholly hold as it is.
std::uint32_t stray_in(const std::uint8_t* b, bool second_whole) {
  const TextEnd end = find_text_end(
      std::span(b, kNoteRecordSize),
      std::span(b + kNoteRecordSize, second_whole ? kNoteRecordSize : std::size_t{0}));
  return std::uint32_t{end.first_stray} + std::uint32_t{end.second_stray};
}

// Every block's link and whether its first half lies wholly inside the
// file, from one sequential read of NOTES2.DAT.
struct BlockTable {
  std::vector<std::uint16_t> next;  // [block], for blocks wholly or partly inside
  std::uint32_t first_inside = 0;   // blocks whose first half is wholly inside
  std::vector<std::uint8_t> stray;  // [block]: records the check would change
  bool all_clean = false;           // nothing for the check in any record from 5 on
};

BlockTable read_blocks(NotesFile& notes, std::uint64_t length) {
  BlockTable t;
  const std::uint64_t halves = length / kNoteRecordSize;  // whole records
  t.first_inside = blocks_inside(length);
  t.next.assign(t.first_inside, 0);
  t.stray.assign(t.first_inside, 0);
  // Not zeroed: each read fills the part it hands on.
  const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkBlocks * kNoteBlockSize);
  for (std::uint32_t from = 1; from < t.first_inside; from += kChunkBlocks) {
    const std::uint32_t count = std::min<std::uint32_t>(kChunkBlocks, t.first_inside - from);
    const std::span<std::uint8_t> bytes(chunk.get(), std::size_t{count} * kNoteBlockSize);
    notes.records.read(block_record(static_cast<std::uint16_t>(from)), bytes);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* at = bytes.data() + std::size_t{i} * kNoteBlockSize;
      t.next[from + i] = get_u16(std::span(at, 2), 0);
      const bool second_whole = 2 * std::uint64_t{from + i} + 2 <= halves;
      t.stray[from + i] = static_cast<std::uint8_t>(stray_in(at, second_whole));
    }
  }
  // The check starts at record 5, block 2, and reads every whole record:
  // the blocks read here hold them all unless the file reaches past block
  // 65,535.
  const bool covered = halves <= 2 * std::uint64_t{kBlockNumbers};
  const auto from = static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, t.stray.size()));
  t.all_clean = covered && std::all_of(t.stray.begin() + from, t.stray.end(),
                                       [](std::uint8_t n) { return n == 0; });
  return t;
}

void refuse(NotesSurvey& s, std::uint32_t rin, ChainFault fault, std::uint16_t block,
            std::uint32_t other = 0) {
  s.findings.push_back({rin, fault, block, other});
  s.refused.push_back(rin);
}

// Claims for `rin` the blocks of its chain from `ref` (inside the file),
// recording where the chain loops, meets another's or links past the end.
// Each block is claimed once; the walk stops at the first block already
// claimed, so all walks together take at most one step per block.
void walk_chain(NotesSurvey& s, const BlockTable& table, std::uint32_t rin, std::uint16_t ref) {
  std::uint16_t block = ref;
  for (;;) {
    const std::uint32_t owner = s.owner[block];
    if (owner == rin) {
      refuse(s, rin, ChainFault::loop, block);
      return;
    }
    if (owner != 0) {
      refuse(s, rin, ChainFault::shared, block, owner);
      refuse(s, owner, ChainFault::shared, block, rin);
      return;
    }
    s.owner[block] = rin;
    ++s.blocks_in_use;
    s.stray_records += table.stray[block];
    const std::uint16_t next = table.next[block];
    if (next == 0) return;
    // A link past the end names no block that exists: it damages this
    // chain alone, not the header.
    if (next >= table.first_inside) {
      refuse(s, rin, ChainFault::link_past_end, next);
      return;
    }
    s.highest_named = std::max<std::uint32_t>(s.highest_named, next);
    block = next;
  }
}

// Findings in individual order (each individual's in the order found), and
// each refused individual once, in order, for is_refused's binary search.
void order_findings(NotesSurvey& s) {
  std::stable_sort(s.findings.begin(), s.findings.end(),
                   [](const ChainFinding& a, const ChainFinding& b) { return a.rin < b.rin; });
  std::sort(s.refused.begin(), s.refused.end());
  s.refused.erase(std::unique(s.refused.begin(), s.refused.end()), s.refused.end());
}

}  // namespace

DatabaseFault NotesSurvey::database_fault() const {
  if (individual_records == 0) return DatabaseFault::no_individuals;
  if (individual_records > std::uint64_t{kMostIndividuals} + 1) {
    return DatabaseFault::too_many_individuals;
  }
  if (!header_present)
    return with_notes > 0 ? DatabaseFault::empty_with_pointers : DatabaseFault::none;
  if (!header_whole) return DatabaseFault::header_not_whole;
  if (highest_named > last_block) return DatabaseFault::header_understates;
  if (notes_length > kNotesReach) return DatabaseFault::notes_too_long;
  return DatabaseFault::none;
}

bool NotesSurvey::is_refused(std::uint32_t rin) const {
  return rin >= 1 && std::binary_search(refused.begin(), refused.end(), rin);
}

std::uint32_t blocks_inside(std::uint64_t length) {
  const std::uint64_t halves = length / kNoteRecordSize;  // whole records
  return static_cast<std::uint32_t>(std::min<std::uint64_t>((halves + 1) / 2, kBlockNumbers));
}

NotesSurvey survey_files(IndividualFile& indiv, NotesFile& notes) {
  NotesSurvey s;
  s.notes_length = notes.records.length();
  s.header_present = s.notes_length >= kNoteRecordSize;
  if (s.header_present) {
    const NoteRecord header = read_note_record(notes, 1).record;
    s.header_whole = whole_in_form(header);
    s.last_block = parse_last_block(header);
  }
  s.whole_blocks = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(s.notes_length / kNoteBlockSize, kBlockNumbers));
  s.indiv_length = indiv.records.length();
  const std::uint64_t records = s.indiv_length / IndividualRecord::kSize;
  s.individual_records = records;
  if (records > 1 && records - 1 <= kMostIndividuals) {
    s.individuals = static_cast<std::uint32_t>(records - 1);
  }
  return s;
}

NotesSurvey survey_notes(IndividualFile& indiv, NotesFile& notes) {
  NotesSurvey s = survey_files(indiv, notes);
  const BlockTable table = read_blocks(notes, s.notes_length);
  s.notes_clean = table.all_clean;
  s.owner.assign(kBlockNumbers, 0);

  const std::uint32_t per_chunk = 1024;
  const auto chunk =
      std::make_unique_for_overwrite<std::uint8_t[]>(per_chunk * IndividualRecord::kSize);
  for (std::uint32_t first = 1; first <= s.individuals; first += per_chunk) {
    const std::uint32_t count = std::min(per_chunk, s.individuals - first + 1);
    const std::span<std::uint8_t> bytes(chunk.get(), std::size_t{count} * IndividualRecord::kSize);
    indiv.records.read(first + 1, bytes);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t rin = first + i;
      const std::uint16_t ref =
          get_u16(bytes, i * IndividualRecord::kSize + IndividualRecord::kNotesRef);
      if (ref == 0) continue;
      ++s.with_notes;
      if (ref >= table.first_inside) {
        refuse(s, rin, ChainFault::pointer_past_end, ref);
        continue;
      }
      s.highest_named = std::max<std::uint32_t>(s.highest_named, ref);
      walk_chain(s, table, rin, ref);
    }
  }

  order_findings(s);

  const double reserved = std::min<double>(std::floor(std::max(0.0, s.last_block)), 65535);
  for (std::uint32_t b = 1; b <= reserved; ++b) {
    if (s.owner[b] == 0) ++s.blocks_unreached;
  }
  return s;
}

std::string database_fault_text(const NotesSurvey& s) {
  switch (s.database_fault()) {
    case DatabaseFault::header_not_whole:
      return "NOTES2.DAT is damaged: its header holds no block number; nothing was added.";
    case DatabaseFault::empty_with_pointers:
      return "NOTES2.DAT is damaged: " +
             (s.notes_length == 0 ? std::string("it is empty")
                                  : "it is " + std::to_string(s.notes_length) +
                                        " bytes, too short for its header,") +
             " but " + std::to_string(s.with_notes) +
             (s.with_notes == 1 ? " individual has" : " individuals have") +
             " notes; nothing was added.";
    case DatabaseFault::no_individuals:
      return "INDIV2.DAT is damaged: it is " + std::to_string(s.indiv_length) +
             " bytes, not even its header record, so the database holds no individuals; nothing "
             "was added.";
    case DatabaseFault::too_many_individuals:
      return "INDIV2.DAT is damaged: it holds " + std::to_string(s.individual_records - 1) +
             " individual records, more than the " + std::to_string(kMostIndividuals) +
             " that RINs can number; nothing was added.";
    case DatabaseFault::header_understates: {
      const auto said = static_cast<std::uint64_t>(std::max(0.0, std::floor(s.last_block)));
      return "NOTES2.DAT is damaged: blocks up to " + std::to_string(s.highest_named) +
             " are in use but its header says " + std::to_string(said) + "; nothing was added.";
    }
    case DatabaseFault::notes_too_long:
      return "NOTES2.DAT is damaged: it is " + std::to_string(s.notes_length) +
             " bytes, but block numbers reach only its first " + std::to_string(kNotesReach) +
             "; nothing was added.";
    case DatabaseFault::none: break;
  }
  return {};
}

}  // namespace quillet::paf

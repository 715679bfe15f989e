// Finding a run's lines where its record says they began, and laying the
// lines after them into new blocks behind the chain as it was before.
#include "notes/lines_removal.h"

#include <algorithm>
#include <optional>

#include "notes/append_plan.h"
#include "paf/end_marker.h"
#include "paf/note_text.h"
#include "paf/references.h"

namespace quillet::notes {
namespace {

constexpr std::size_t kArea = paf::kNoteBlockSize - 2;        // text bytes of a block
constexpr std::size_t kFirstArea = paf::kNoteRecordSize - 2;  // of its first half
constexpr std::uint64_t kMaxBlock = 65535;

std::uint8_t& area_at(paf::NoteBlock& b, std::size_t i) {
  return i < kFirstArea ? b.first_half[2 + i] : b.second_half[i - kFirstArea];
}
std::uint8_t area_of(const paf::NoteBlock& b, std::size_t i) {
  return i < kFirstArea ? b.first_half[2 + i] : b.second_half[i - kFirstArea];
}

// A chain as it is now: its blocks, their bytes, and its text stream up
// to the end marker. Not sound when its text ends before its last block.
struct Chain {
  std::vector<std::uint16_t> blocks;
  std::vector<paf::NoteBlock> bytes;
  std::vector<std::uint8_t> stream;
  bool sound = true;
};

Chain read_chain(paf::NotesFile& notes, std::uint16_t first) {
  Chain c;
  const paf::ChainWalk walk = paf::walk_chain(notes, first);
  c.sound = walk.damage == paf::ChainDamage::none;
  for (std::size_t i = 0; i < walk.blocks.size() && c.sound; ++i) {
    const paf::BlockRead read = paf::read_block(notes, walk.blocks[i]);
    c.blocks.push_back(walk.blocks[i]);
    c.bytes.push_back(read.block);
    const paf::TextEnd end = paf::find_text_end(read.block.first_half, read.block.second_half);
    const auto& f = read.block.first_half;
    const auto& s = read.block.second_half;
    using In = paf::TextEnd::In;
    const std::size_t first_to = end.in == In::first_half ? end.at : f.size();
    c.stream.insert(c.stream.end(), f.begin() + 2, f.begin() + static_cast<long>(first_to));
    if (end.in != In::first_half) {
      const std::size_t second_to = end.in == In::second_half ? end.at : s.size();
      c.stream.insert(c.stream.end(), s.begin(), s.begin() + static_cast<long>(second_to));
    }
    if (read.second_past_end || (end.in != In::neither && i + 1 < walk.blocks.size())) {
      c.sound = false;
    }
  }
  // The end marker may begin with the last line's terminator: the zeros
  // after the text are read as they stand.
  c.stream.insert(c.stream.end(), 3, 0);
  return c;
}

// Block `b` as it was before the run, when the run's bytes began at
// `offset` of its text: its text before that, zeros after, and no block
// after it.
paf::NoteBlock as_before(const paf::NoteBlock& b, std::size_t offset) {
  paf::NoteBlock r;
  for (std::size_t i = 0; i < offset; ++i) area_at(r, i) = area_of(b, i);
  return r;
}

std::vector<std::uint8_t> encoded(const std::vector<StoredLine>& lines) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out.push_back(i == 0 || lines[i].after_empty ? 0x01 : 0x00);
    out.insert(out.end(), lines[i].text.begin(), lines[i].text.end());
    out.push_back(0x00);
  }
  return out;
}

// The bytes the run stored for `texts`, planned as it planned them.
std::vector<std::uint8_t> run_bytes(AppendPlanner planner,
                                    std::span<const std::vector<std::string>> texts) {
  planner.keep_stored_lines();
  for (std::size_t t = 0; t < texts.size(); ++t) {
    if (t > 0) planner.add_line("");  // each turn's first line carries the marker
    for (const std::string& line : texts[t]) planner.add_line(line);
  }
  return encoded(planner.stored_lines());
}

bool holds_at(const std::vector<std::uint8_t>& stream, std::size_t at,
              const std::vector<std::uint8_t>& bytes) {
  return !bytes.empty() && at + bytes.size() <= stream.size() &&
         std::equal(bytes.begin(), bytes.end(), stream.begin() + static_cast<long>(at));
}

// What follows the run's lines: stored lines (a marker, characters, a
// terminator) from a first line after an empty one, or nothing.
bool sound_tail(const std::vector<std::uint8_t>& tail) {
  if (tail.empty()) return true;
  if (tail.front() != 0x01) return false;
  std::size_t i = 0;
  while (i < tail.size()) {
    if (tail[i] > 0x01) return false;
    std::size_t j = i + 1;
    while (j < tail.size() && tail[j] != 0) ++j;
    if (j == i + 1 || j == tail.size()) return false;
    i = j + 1;
  }
  return true;
}

// The tail laid from `offset` of the text of `first`, each new block taken
// from `next` on going into `blocks`. False when a block above 65,535
// would be needed.
bool lay(const std::vector<std::uint8_t>& tail, paf::NoteBlock& first, std::size_t offset,
         std::uint64_t next, std::vector<paf::NoteBlock>& blocks) {
  std::size_t pos = offset;
  auto current = [&]() -> paf::NoteBlock& { return blocks.empty() ? first : blocks.back(); };
  for (const std::uint8_t byte : tail) {
    if (pos == kArea) {
      if (next > kMaxBlock) return false;
      paf::put_next_block(current().first_half, static_cast<std::uint16_t>(next++));
      blocks.emplace_back();
      pos = 0;
    }
    area_at(current(), pos++) = byte;
  }
  return true;
}

struct Found {
  std::size_t stream_at = 0;  // where the run's bytes begin in the stream
  std::size_t length = 0;
  std::size_t offset = 0;  // and in the text of the block they began in
};

std::optional<Found> find_in_block(const Chain& c, std::size_t k, const AdditionStart& start,
                                   const BeforeCheck& before_matches, const paf::NoteRecord& header,
                                   std::span<const std::vector<std::string>> texts) {
  for (std::size_t o = 0; o <= kArea; ++o) {
    const std::size_t at = k * kArea + o;
    if (at >= c.stream.size() || c.stream[at] != 0x01) continue;
    const paf::NoteBlock before = as_before(c.bytes[k], o);
    const std::uint32_t first_record = paf::block_record(c.blocks[k]);
    std::vector<paf::NoteRecord> link;
    for (std::uint32_t r = start.link_record; r < start.link_record + start.link_count; ++r) {
      link.push_back(r == first_record ? before.first_half : before.second_half);
    }
    if (!before_matches(link)) continue;
    ChainEnd end;
    for (std::size_t i = 0; i < k; ++i) end.blocks.push_back({c.blocks[i], c.bytes[i].first_half});
    end.blocks.push_back({c.blocks[k], before.first_half});
    end.last_second = before.second_half;
    if (k > 0) end.byte_before_last = c.bytes[k - 1].second_half.back();
    // The planner takes the chain only below the blocks it hands out.
    const std::uint64_t above = std::max<std::uint64_t>(
        start.next_free, *std::max_element(c.blocks.begin(), c.blocks.end()) + 1ull);
    const std::vector<std::uint8_t> bytes = run_bytes(AppendPlanner(above, header, end), texts);
    if (holds_at(c.stream, at, bytes)) return Found{at, bytes.size(), o};
  }
  return std::nullopt;
}

// The writes that lay `tail` where the run's lines began: in block `k`
// of the chain rebuilt as it was before the run (its text up to `offset`),
// or from the start of a chain of new blocks (no `k`). False when a block
// above 65,535 would be needed.
bool plan_writes(AppendPlan& p, const Chain& c, std::optional<std::size_t> k, std::size_t offset,
                 const std::vector<std::uint8_t>& tail, const paf::NoteRecord& header,
                 std::uint64_t next_free) {
  p.header_before = header;
  p.first_new_block = static_cast<std::uint16_t>(std::min<std::uint64_t>(next_free, kMaxBlock));
  std::vector<paf::NoteBlock> blocks;
  if (!k) {
    // The notes pointer goes to the tail's first block, or back to none.
    p.new_notes_ref = 0;
    if (!tail.empty()) {
      if (next_free > kMaxBlock) return false;
      p.new_notes_ref = static_cast<std::uint16_t>(next_free);
      paf::NoteBlock first;
      if (!lay(tail, first, 0, next_free + 1, blocks)) return false;
      blocks.insert(blocks.begin(), first);
    }
  } else {
    // The link: both halves of the rebuilt block in one write.
    paf::NoteBlock first = as_before(c.bytes[*k], offset);
    if (!lay(tail, first, offset, next_free, blocks)) return false;
    const std::uint32_t rec = paf::block_record(c.blocks[*k]);
    p.chain.push_back({rec, first.first_half, c.bytes[*k].first_half});
    p.chain.push_back({rec + 1, first.second_half, c.bytes[*k].second_half});
    p.last_block_whole = true;
  }
  p.new_blocks = std::move(blocks);
  if (!p.new_blocks.empty()) {
    paf::NoteRecord h = header;
    paf::put_last_block(h, static_cast<std::uint32_t>(next_free + p.new_blocks.size() - 1));
    if (h != header) p.header = h;
  }
  return true;
}

std::vector<std::string> lines_of(std::span<const std::uint8_t> bytes) {
  return paf::stream_lines(bytes);
}

}  // namespace

NotesAhead notes_after(const PlannedTurn& turn) {
  NotesAhead a{turn.plan.header ? *turn.plan.header : turn.header_before, turn.length_before};
  if (!turn.plan.new_blocks.empty()) {
    const std::uint64_t end =
        (std::uint64_t{turn.plan.first_new_block} + turn.plan.new_blocks.size()) *
        paf::kNoteBlockSize;
    a.length = std::max(a.length, end);
  }
  return a;
}

Removal plan_removal(paf::NotesFile& notes, paf::IndividualFile& indiv, Rin rin,
                     const AdditionStart& start, const BeforeCheck& before_matches,
                     std::span<const std::vector<std::string>> texts,
                     const std::optional<NotesAhead>& ahead) {
  Removal r;
  const std::uint32_t record = paf::rin_record(rin);
  const paf::RecordRead<paf::IndividualRecord> individual = paf::read_individual_at(indiv, record);
  const paf::NoteRecord header = ahead ? ahead->header : paf::read_note_record(notes, 1).record;
  const std::optional<std::uint64_t> next_free = paf::header_next_free_block(header);
  const std::uint16_t ref = individual.record.notes_ref();
  if (individual.past_end || !next_free) return r;
  if (ref == 0) {
    r.outcome = Removal::Outcome::emptied;
    return r;
  }
  const Chain c = read_chain(notes, ref);
  if (!c.sound) return r;

  std::optional<Found> found;
  std::size_t k = 0;  // the block of the chain where the run's lines began
  if (start.new_chain) {
    if (ref != start.first_block || start.pointer_before != 0) return r;
    const std::vector<std::uint8_t> bytes =
        run_bytes(AppendPlanner(start.first_block, header), texts);
    if (holds_at(c.stream, 0, bytes)) found = Found{0, bytes.size(), 0};
  } else {
    const auto block = static_cast<std::uint16_t>(paf::record_block(start.link_record));
    const auto it = std::find(c.blocks.begin(), c.blocks.end(), block);
    if (it == c.blocks.end()) return r;
    k = static_cast<std::size_t>(it - c.blocks.begin());
    found = find_in_block(c, k, start, before_matches, header, texts);
  }
  if (!found) return r;

  const std::span<const std::uint8_t> stream(c.stream);
  r.removed = lines_of(stream.subspan(found->stream_at, found->length));
  std::vector<std::uint8_t> tail =
      paf::strip_trailing_zeros(stream.subspan(found->stream_at + found->length));
  if (!tail.empty()) tail.push_back(0x00);
  if (!sound_tail(tail)) {
    r.outcome = Removal::Outcome::tail_unsound;
    return r;
  }
  r.kept_bytes = tail.size();

  PlannedTurn& t = r.turn;
  t.rin = rin;
  t.indiv_record = record;
  t.individual = individual.record;
  t.header_before = header;
  t.length_before = ahead ? ahead->length : notes.records.length();
  t.next_free_before = *next_free;
  if (!plan_writes(t.plan, c, start.new_chain ? std::nullopt : std::optional(k), found->offset,
                   tail, header, *next_free)) {
    r.outcome = Removal::Outcome::notes_full;
    return r;
  }
  r.outcome = Removal::Outcome::planned;
  return r;
}

}  // namespace quillet::notes

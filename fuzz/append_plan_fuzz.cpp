// Fuzzes the append planner over any NOTES2.DAT, any notes pointer and any
// text. The plan is laid onto the file's bytes and the chain read back by
// the test decoder, which reads the format on its own:
//  * a full plan writes nothing;
//  * writes stay in the individual's chain, the header and new blocks
//    from the first free block on, and the chain goes on into them;
//  * when the old notes were a sound, well-formed stream, the chain is
//    sound afterwards and its lines are the old lines, an empty line and
//    the new lines as stored: runs of empty lines folded into one, the
//    trailing ones gone, a long line in pieces of 80 characters but the
//    last.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "notes/append_plan.h"
#include "notes/find_chain.h"
#include "os/memory_file.h"
#include "paf/note_block.h"
#include "paf/notes_file.h"
#include "paf/record_file.h"
#include "support/paf_decoder.h"

namespace {

using quillet::fuzz::check;
using quillet::notes::AppendPlan;
using quillet::notes::AppendPlanner;
using quillet::paf::NoteRecord;
using quillet::testing::ChainNotes;
using quillet::testing::Lines;
using Bytes = std::vector<std::uint8_t>;

void put_record(Bytes& image, std::uint32_t record, const NoteRecord& bytes) {
  const std::size_t at = std::size_t{record - 1} * 128;
  if (image.size() < at + 128) image.resize(at + 128);
  std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
}

// Stored lines only, or none: a marker 0 or 1, one or more characters, a terminator
// (which the last line may lack: the end marker can begin with it).
bool well_formed(const Bytes& stream) {
  std::size_t i = 0;
  while (i < stream.size()) {
    if (stream[i] > 1) return false;
    std::size_t end = i + 1;
    while (end < stream.size() && stream[end] != 0) ++end;
    if (end == i + 1) return false;
    i = end + 1;
  }
  return true;
}

// The old lines, then the text's lines as the notes keep them.
bool holds_text(const Lines& got, const Lines& old, const std::vector<std::string>& text) {
  if (got.size() < old.size() || !std::equal(old.begin(), old.end(), got.begin())) return false;
  std::size_t at = old.size();
  bool empty_before = true;  // the first stored line follows an empty line
  for (const std::string& line : text) {
    if (line.empty()) {
      empty_before = true;
      continue;
    }
    if (empty_before) {
      if (at >= got.size() || !got[at++].empty()) return false;
      empty_before = false;
    }
    std::size_t done = 0;
    while (done < line.size()) {
      if (at >= got.size()) return false;
      const std::string& piece = got[at++];
      if (piece.empty() || line.compare(done, piece.size(), piece) != 0) return false;
      done += piece.size();
      if (done < line.size() && piece.size() != 80) return false;
    }
  }
  return at == got.size();
}

// What one run is given: NOTES2.DAT, the notes pointer, the text.
struct Input {
  Bytes image;
  std::uint16_t notes_ref = 0;
  std::vector<std::string> text;
};

Input read_input(FuzzedDataProvider& in) {
  Input input;
  Bytes& image = input.image;
  image = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 8192));
  if (in.ConsumeBool()) {
    // A header that holds a number, mostly a small one.
    const std::uint32_t last =
        in.ConsumeBool() ? in.ConsumeIntegralInRange(0, 40) : in.ConsumeIntegralInRange(0, 65600);
    if (image.size() < 128) image.resize(128);
    std::string text = std::to_string(last);
    text.resize(10, ' ');
    std::copy(text.begin(), text.end(), image.begin() + 1);
  }
  // Mostly no notes or a chain from a low block.
  if (!in.ConsumeBool()) {
    input.notes_ref = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint16_t>(1, 40)
                                       : in.ConsumeIntegral<std::uint16_t>();
  }
  // The text: lines as clean_line leaves them, codes 32 to 127 only.
  while (in.remaining_bytes() > 0) {
    std::string line = in.ConsumeRandomLengthString(400);
    line.erase(std::remove_if(line.begin(), line.end(),
                              [](char c) {
                                const auto b = static_cast<unsigned char>(c);
                                return b < 32 || b > 127;
                              }),
               line.end());
    input.text.push_back(line);
  }
  return input;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const Input input = read_input(in);
  const Bytes& image = input.image;
  const std::uint16_t notes_ref = input.notes_ref;
  const std::vector<std::string>& text = input.text;

  quillet::paf::NotesFile notes{quillet::paf::RecordFile(
      std::make_unique<quillet::os::MemoryFile>(image), quillet::paf::kNoteRecordSize)};
  const NoteRecord header = quillet::paf::read_note_record(notes, 1).record;
  const auto next_free = quillet::paf::next_free_block(quillet::paf::parse_last_block(header));
  if (!next_free) return 0;  // the engine refuses a damaged header
  std::optional<AppendPlanner> planner;
  std::vector<std::uint16_t> chain_blocks;
  if (notes_ref == 0) {
    planner.emplace(*next_free, header);
  } else {
    const auto chain = quillet::notes::find_chain(notes, notes_ref, *next_free);
    if (!chain) return 0;  // the engine refuses a damaged chain
    for (const auto& b : chain->blocks) chain_blocks.push_back(b.block);
    planner.emplace(*next_free, header, *chain);
  }
  for (const std::string& line : text) planner->add_line(line);
  const AppendPlan plan = planner->finish();
  if (plan.notes_full) {
    check(plan.new_blocks.empty() && !plan.header && plan.chain.empty() && !plan.new_notes_ref,
          "a full plan writes");
    return 0;
  }

  const ChainNotes old = quillet::testing::chain_notes(image, notes_ref);
  Bytes after = image;
  for (std::size_t i = 0; i < plan.new_blocks.size(); ++i) {
    check(plan.first_new_block == *next_free, "new blocks below the first free block");
    const std::uint32_t record =
        quillet::paf::block_record(static_cast<std::uint16_t>(plan.first_new_block + i));
    put_record(after, record, plan.new_blocks[i].first_half);
    put_record(after, record + 1, plan.new_blocks[i].second_half);
  }
  if (plan.header) put_record(after, 1, *plan.header);
  for (const auto& w : plan.chain) {
    check(std::count(chain_blocks.begin(), chain_blocks.end(),
                     quillet::paf::record_block(w.record)) == 1,
          "a write outside the individual's chain");
    put_record(after, w.record, w.bytes);
  }
  check(plan.new_notes_ref.has_value() == (notes_ref == 0), "a new chain for an old one");
  check(!plan.new_notes_ref || *plan.new_notes_ref == *next_free,
        "a new chain not at the first free block");

  const std::uint16_t first = plan.new_notes_ref.value_or(notes_ref);
  const ChainNotes now = quillet::testing::chain_notes(after, first);
  std::vector<std::uint16_t> blocks = chain_blocks;
  for (std::size_t i = 0; i < plan.new_blocks.size(); ++i)
    blocks.push_back(static_cast<std::uint16_t>(plan.first_new_block + i));
  check(now.blocks == blocks, "the chain does not run through its old and new blocks");
  // last_block as the program reads it: the header may hold it in any
  // form a number takes ("+156."), not only as the program writes it.
  NoteRecord header_after{};
  std::copy_n(after.begin(), std::min<std::size_t>(128, after.size()), header_after.begin());
  check(quillet::paf::parse_last_block(header_after) >=
            *std::max_element(blocks.begin(), blocks.end()),
        "a block in use above last_block");

  const bool old_sound = notes_ref == 0 || (old.problems.empty() && well_formed(old.stream));
  if (old_sound) {
    check(now.problems.empty(), "the chain is damaged after the append");
    check(holds_text(now.lines, old.lines, text),
          "the notes do not hold the old and the new lines");
  }
  return 0;
}

// Fuzzes the chain walk over any NOTES2.DAT and any first block: the walk
// ends, and what it reports agrees with the file's own bytes, read here
// without the PAF layer: the blocks follow the links from the first one,
// none comes twice, each first half lies inside the file, and the walk
// stops at a link of 0 (sound), at a block already walked (loop) or at a
// block whose first half the file does not hold (past end).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "fuzz_check.h"
#include "os/memory_file.h"
#include "paf/note_block.h"
#include "paf/notes_file.h"
#include "paf/record_file.h"

namespace {

using quillet::fuzz::check;
using quillet::paf::ChainDamage;

struct Image {
  const std::vector<std::uint8_t>& bytes;
  bool holds_first_half(std::uint16_t b) const {
    return std::size_t{b} * 256 + 128 <= bytes.size();
  }
  std::uint16_t link(std::uint16_t b) const {
    const std::size_t at = std::size_t{b} * 256;
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const auto first = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  // A small read-ahead window makes the walk cross window borders often.
  const std::size_t window = std::size_t{data[2]} * quillet::paf::kNoteRecordSize;
  const std::vector<std::uint8_t> bytes(data + 3, data + size);
  quillet::paf::NotesFile notes{quillet::paf::RecordFile(
      std::make_unique<quillet::os::MemoryFile>(bytes), quillet::paf::kNoteRecordSize, window)};

  const quillet::paf::ChainWalk walk = quillet::paf::walk_chain(notes, first);
  const Image image{bytes};
  if (first == 0) {
    check(walk.blocks.empty() && walk.damage == ChainDamage::none, "block 0 is no empty chain");
    return 0;
  }
  std::set<std::uint16_t> seen;
  std::uint16_t expect = first;
  for (std::uint16_t b : walk.blocks) {
    check(b == expect, "the walk does not follow the links");
    check(image.holds_first_half(b), "a walked block lies past the end");
    check(seen.insert(b).second, "a block walked twice");
    expect = image.link(b);
  }
  switch (walk.damage) {
    case ChainDamage::none:
      check(!walk.blocks.empty() && expect == 0, "a sound chain that does not end in link 0");
      break;
    case ChainDamage::loop:
      check(walk.bad_link == expect && seen.count(expect) == 1, "a loop that is none");
      break;
    case ChainDamage::past_end:
      check(walk.bad_link == expect && expect != 0 && !image.holds_first_half(expect),
            "a link past the end that is none");
      break;
  }
  return 0;
}

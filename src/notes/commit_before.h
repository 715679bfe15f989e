// What one individual's commit changed, as it was before: enough to put
// the commit back when a write or sync that it depends on fails. The
// commit keeps it until the link it wrote is durable (see
// note_commit.h).
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "notes/rin.h"
#include "paf/individual_record.h"
#include "paf/note_block.h"

namespace quillet::notes {

// A link: the writes that make an individual's new text reachable. The
// changed records of NOTES2.DAT in chain order (with last_block_whole the
// last two are the last block's halves, which go out in one write), and
// for a first note the individual's record of INDIV2.DAT with its notes
// pointer. A commit keeps the link as it was, to put it back, and as it
// goes out.
struct Link {
  std::vector<std::pair<std::uint32_t, paf::NoteRecord>> records;
  bool last_block_whole = false;
  std::optional<std::pair<std::uint32_t, paf::IndividualRecord>> individual;
};

struct CommitBefore {
  Rin rin = 0;
  std::uint64_t notes_length = 0;  // NOTES2.DAT's length before the commit
  // The part of NOTES2.DAT that the new blocks overwrote inside the file,
  // from record region_record on.
  std::uint32_t region_record = 0;
  std::vector<std::uint8_t> region;
  std::optional<paf::NoteRecord> header;  // the header, when the commit changed it
  Link link;                              // the link as it was
};

}  // namespace quillet::notes

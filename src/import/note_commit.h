// The commit of one individual's append: the writes that the planner
// (append_plan.h) worked out go out in an order that leaves a consistent
// database after a failure or a killed process at any point:
//   1. the new blocks above last_block, which nothing reaches yet; sync;
//   2. the header that reserves them; sync;
//   3. the changed records of the existing chain, the last block in one
//      write of both halves when both change (the write that makes the new
//      text reachable), or for a first note the notes pointer in
//      INDIV2.DAT; sync.
// A failure before 2 leaves unreserved blocks that nothing points to; one
// before 3 leaves reserved blocks that nothing points to. No chain ever
// reaches an unwritten block, and no block in use is handed out twice.
// The terminal's signals are held back while the writes go out.
#pragma once

#include <cstdint>

#include "import/append_plan.h"
#include "paf/individual_file.h"
#include "paf/individual_record.h"
#include "paf/notes_file.h"

namespace quillet::import {

// Writes `plan` for the individual held in record `indiv_record` of
// INDIV2.DAT, whose record as read is `individual` (only its notes pointer
// changes, and only for a first note). REQUIRES: !plan.notes_full.
void commit(paf::NotesFile& notes, paf::IndividualFile& indiv, std::uint32_t indiv_record,
            paf::IndividualRecord individual, const AppendPlan& plan);

}  // namespace quillet::import

// The run record over the database's files: the links a run records,
// built from what its commit writes; what the files hold where a link is
// recorded, and NOTES2.DAT's header and length, for the resume decision;
// and the taking back of what the decision says nobody reaches.
#pragma once

#include <cstdint>
#include <vector>

#include "backup/record/run_record.h"
#include "backup/resume/resume_decision.h"
#include "paf/individual_file.h"
#include "paf/notes_file.h"
#include "paf/notes_survey.h"

namespace quillet::backup {

// A first note: the notes pointer of INDIV2.DAT's record `record` goes
// from `before` to `after`.
RecordedLink pointer_link(std::uint32_t record, std::uint16_t before, std::uint16_t after);

// A chain's link: its records of NOTES2.DAT in the order they are written,
// as read and as they will be; with last_block_whole the last two are one
// write (both halves of the last block), else the last one is the write
// that makes the text reachable. REQUIRES: writes not empty.
struct ChainWrite {
  std::uint32_t record = 0;
  paf::NoteRecord before{};
  paf::NoteRecord after{};
};
RecordedLink chain_link(const std::vector<ChainWrite>& writes, bool last_block_whole);

NotesNow notes_now(paf::NotesFile& notes);
// The same, with the highest block that the chains `survey` walked reach.
NotesNow notes_now(paf::NotesFile& notes, const paf::NotesSurvey& survey);

// Reads the files where a link is recorded.
LinkProbe link_probe(paf::IndividualFile& indiv, paf::NotesFile& notes);

// Sets NOTES2.DAT's header and length as the decision says, when they
// differ, and syncs: the blocks reserved for nobody are free again.
void take_back_unreached(paf::NotesFile& notes, const ResumeDecision& d);

}  // namespace quillet::backup

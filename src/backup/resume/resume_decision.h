// What `quillet resume` does with a run that was cut short, decided from
// the run's record (run_record.h) and what the files hold now: which
// individuals already hold the text, which are still to get it, and how
// NOTES2.DAT's header and length stand once the blocks reserved and reached
// by nobody are taken back.
//
// It rests on how a run writes: a group's record is durable before any of
// its writes, its blocks before any of its links, and its links are
// written only once every link of the groups before it is durable. So an
// individual of the latest group with a held link means that every group
// before it is whole; an individual whose link is neither as before nor
// as after means that someone else changed the files, and nothing is
// decided.
//
// A record that lost its latest parts (each is sealed alone, so a record
// cut at a part's end reads as whole) or files that someone else wrote
// since are told by the files: no chain may reach a block above the last
// one in use once what nobody reaches is taken back, and the header may
// reserve no block above what the latest recorded commit reserved.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backup/record/run_record.h"
#include "paf/note_block.h"

namespace quillet::backup {

// What the files hold now where a link is recorded, in the link's terms
// (the notes pointer as a decimal number, or link_digest of the records);
// nothing when the record is past the end of its file.
using LinkProbe = std::function<std::optional<std::string>(const RecordedLink&)>;

// The highest block of NOTES2.DAT that some chain reaches, and the first
// RIN (in RIN order) whose chain reaches it; block 0: none.
struct HighestReached {
  std::uint32_t block = 0;
  std::uint32_t rin = 0;
};

struct NotesNow {
  paf::NoteRecord header{};
  std::uint64_t length = 0;
  // What the chains reach, when they were read (a resume reads them all);
  // nothing: not looked at, as by an undo, which compares every record
  // with the backup's instead.
  std::optional<HighestReached> reached;
};

struct ResumeDecision {
  enum class Outcome {
    nothing_to_do,  // the run finished, or everyone of it is done
    changed,        // the files are not as the run left them
    resumable,
  };
  // What tells that the files are not as the run left them.
  enum class Change {
    none,
    notes,         // the notes of changed_rin are neither as before nor as after
    header,        // NOTES2.DAT's header or length is neither
    header_above,  // the header reserves blocks above any the record accounts for
    block_above,   // the chain of changed_rin reaches a block above the recorded point
    no_commits,    // the record holds no commit, though a run records its first before it writes
    text_held,     // the notes of changed_rin, still to do, already end with the run's text
  };
  Outcome outcome = Outcome::nothing_to_do;
  Change change = Change::none;
  // changed: the RIN whose notes are neither as before nor as after the
  // run's commit, or whose chain reaches block `block` (0: NOTES2.DAT's
  // header or length).
  std::uint32_t changed_rin = 0;
  // header_above: the header's last_block; block_above: the block reached.
  std::uint32_t block = 0;
  // header_above, block_above: the highest block the record accounts for
  // (reserved by its latest commit, or in use once what nobody reaches is
  // taken back).
  std::uint32_t accounted = 0;
  // The recorded individuals that hold the text, by position in the run.
  std::vector<std::uint32_t> holding;
  // Recorded individuals that do not hold it although one after them in
  // their group does (a group's links go out with one sync): each is to
  // get the text again, in new blocks; those reserved for it stay
  // reserved and reached by no chain.
  std::vector<std::uint32_t> gaps;
  // The first position of the run still to do; every later one is to do.
  std::uint32_t resume_from = 0;
  // NOTES2.DAT's header and length once what is reserved after the last
  // individual holding the text is taken back.
  paf::NoteRecord header{};
  std::uint64_t length = 0;
};

// The groups are read a few times over, one or two held at a time; what
// is kept besides is a few bytes per distinct RIN of the run and
// `holding`, one word per individual holding the text.
ResumeDecision decide_resume(const RecordedRun& run, const NotesNow& now, const LinkProbe& probe);
// The same for a record held whole.
ResumeDecision decide_resume(const RunRecord& record, const NotesNow& now, const LinkProbe& probe);

}  // namespace quillet::backup

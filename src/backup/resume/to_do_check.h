// The last check before `quillet resume` gives the text to the individuals
// its decision (resume_decision.h) counts as still without it: that each
// one's notes stand as the run left them. A record can lose its latest
// parts while the files keep their writes; a lost commit whose individuals
// took no new blocks (their texts fitted in the room left in their last
// blocks) leaves no trace in the header, the length or the blocks the
// chains reach, only in the chains themselves: their notes already end
// with the run's text. Resume refuses then rather than give it twice.
//
// Where the record holds the individual's turn, its link must still be as
// before the turn. Where it does not, the notes must not already end with
// the text as the engine stores it: an empty line before its first line
// (empty lines within it each stand as one), a long line in pieces.
// Notes that ended with that same text before the run (a text added twice
// in a row by two runs) are refused too: nothing in the files tells them
// from a commit the record lost.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "backup/record/run_record.h"
#include "backup/record/run_record_reader.h"
#include "backup/resume/resume_decision.h"
#include "paf/individual_file.h"
#include "paf/notes_file.h"

namespace quillet::backup {

// Whether the notes of the individual at `position` of the run already end
// with the text the run gives it there.
using TextEndProbe = std::function<bool(std::uint32_t position)>;

// The decision that refuses the resume when the notes of one of `to_do`
// (positions of the run, in the order resume gives them the text) are not
// as the run left them; nothing when each is. A RIN that comes again is
// looked at the first time: resume writes its notes before the later
// ones, and a RIN holding the text from an earlier turn has that turn's
// link checked by the decision.
std::optional<ResumeDecision> check_to_do(const RecordedRun& run, const ResumeDecision& d,
                                          std::span<const std::size_t> to_do,
                                          const LinkProbe& links, const TextEndProbe& text_end);

// The lines of a text as the planner takes them, one at a time: `next`
// appends the next line to its argument and is false at the text's end.
using TextLines = std::function<bool(std::string&)>;

// The characters of a text's lines, empty lines and line ends not counted.
std::uint64_t text_characters(const TextLines& next);

// Whether the notes read back as `notes` (paf::read_note_text: "" for an
// empty line) end with the text of `characters` characters that `next`
// gives, as the engine stores it; the text is read only as far as it
// matches. A text without characters adds nothing to tell.
bool notes_end_with_text(const std::vector<std::string>& notes, std::uint64_t characters,
                         const TextLines& next);

// Reads the files and the record's texts for check_to_do.
TextEndProbe text_end_probe(paf::IndividualFile& indiv, paf::NotesFile& notes, os::File& record,
                            const RunOutline& outline);

}  // namespace quillet::backup

// Where a damaged chain of notes breaks, in words, as quillet notes and
// quillet search tell it.
#pragma once

#include <string>

#include "paf/note_text.h"
#include "paf/notes_survey.h"

namespace quillet::cli {

std::string where_it_breaks(const paf::NoteBreak& b);

// A chain that reads whole may still not be the individual's own: the
// block it shares with another individual's chain, in words ("block 12 is
// also in the notes of RIN 24"), from the survey; empty when it shares
// none.
std::string shared_block(const paf::NotesSurvey& survey, std::uint32_t rin);

// What the survey finds wrong with the files as a whole, for a command
// that only reads ("NOTES2.DAT is damaged: blocks up to 41 are in use but
// its header says 2"); empty when nothing is.
std::string database_damage(const paf::NotesSurvey& survey);

}  // namespace quillet::cli

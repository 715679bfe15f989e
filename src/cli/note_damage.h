// Where a damaged chain of notes breaks, in words, as quillet notes and
// quillet search tell it.
#pragma once

#include <string>

#include "paf/note_text.h"

namespace quillet::cli {

std::string where_it_breaks(const paf::NoteBreak& b);

}  // namespace quillet::cli

// The note file check without its screen, for the step check_notes_file
// and for `quillet add`: every record of NOTES2.DAT from 5 on is cleared
// behind its end marker, and the second half of a block whose first half
// ends the text is cleared whole. Only records whose bytes change are
// written.
#pragma once

#include <cstdint>
#include <functional>

#include "paf/notes_file.h"

namespace quillet::notes {

// Returns how many records were rewritten. `before_write` is called once,
// before the first write (the backup); it may throw, and then nothing is
// written.
std::uint64_t clear_behind_end_markers(paf::NotesFile& notes,
                                       const std::function<void()>& before_write);

}  // namespace quillet::notes

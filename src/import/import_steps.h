// The note import steps and the subroutines that the flow calls.
#pragma once

#include "state/step.h"

namespace quillet::import {

using state::Session;
using state::Step;

// Appends the text file to the notes of current_rin; returns carry_over
// when another RIN follows, finish_run otherwise.
Step append_notes(Session& s);

// Brings NOTES2.DAT into the state the engine relies on (called by the
// target choice when a database has just been entered). A notes file that
// is not there throws paf::FileError like any failure; it is not created.
// `surveyed_clean`: a survey taken just now has read every record and
// found none that the check would change; the check's standby line is
// shown as always, but the file is not read a second time.
void check_notes_file(Session& s, bool surveyed_clean = false);

// Looks at the text file once, right after its location is confirmed, and
// warns of a file large enough to reach the note line limit and of lines
// too long for PAF's note display. Returns true when the user may go on;
// false when the user quit, with every open file closed, and the caller
// then ends the run on the TERMINATED screen. Reads only the text file;
// throws paf::FileError when it cannot be found, opened or read.
bool prescan_text_file(Session& s);

}  // namespace quillet::import

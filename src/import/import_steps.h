// The note import steps and the subroutines that the flow calls.
#pragma once

#include "state/step.h"

namespace quillet::import {

using state::Session;
using state::Step;

// Appends the text file to the notes of current_rin; returns carry_over
// when another RIN follows, finish_run otherwise.
Step append_notes(Session& s);

// Makes sure that the database of indiv_path may be written: takes the
// locks that keep other writers out (held until another database is
// chosen, a restart or the program's end) and the notes survey, or, when
// they are held, takes the survey again if someone else changed a file
// since. Returns false after showing why the database may not be written,
// with the restart-or-quit prompt; the caller goes to restart_or_quit.
bool guard_database(Session& s);
// After this program's own writes: the files' stamps as they are now, so
// that they are not taken for someone else's.
void restamp_database(Session& s);

// Brings NOTES2.DAT into the state the engine relies on (called by the
// target choice when a database has just been entered).
void check_notes_file(Session& s);

// Looks at the text file once, right after its location is confirmed, and
// warns of a file large enough to reach the note line limit and of lines
// too long for PAF's note display. Returns true when the user may go on;
// false when the user quit, with every open file closed, and the caller
// then ends the run on the TERMINATED screen. Reads only the text file;
// throws paf::FileError when it cannot be found, opened or read.
bool prescan_text_file(Session& s);

}  // namespace quillet::import

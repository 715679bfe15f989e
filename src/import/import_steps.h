// The note import steps and the subroutines that the flow calls.
#pragma once

#include "flow/step.h"

namespace quillet::import {

using flow::Session;
using flow::Step;

// Appends the text file to the notes of current_rin; returns carry_over
// when another RIN follows, finish_run otherwise.
Step append_notes(Session& s);

// Brings NOTES2.DAT into the state the engine relies on (called by the
// target choice when a database has just been entered).
void check_notes_file(Session& s);

}  // namespace quillet::import

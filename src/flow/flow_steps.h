// The steps of start-up, locations, run end, repeat menu and recovery.
#pragma once

#include "state/step.h"

namespace quillet::flow {

using state::Charge;
using state::FailingStep;
using state::ProgramState;
using state::Session;
using state::Step;
using state::StepFunction;

Step banner_screen(Session& s);
// The front of every fresh run: clears the screen, arms the trap and
// forgets the chosen files and target, so both locations are asked again;
// the rest of ProgramState is kept.
Step start_over(Session& s);
// reset_state, then start_over: the restart after a failure or a
// selection entered again, with nothing kept.
Step reset_all(Session& s);
Step location_screen(Session& s);
Step data_entry(Session& s);
Step data_check(Session& s);
Step data_reenter(Session& s);
Step text_stage(Session& s);
Step text_entry(Session& s);
Step empty_name(Session& s);
Step text_check(Session& s);
Step confirm_locations(Session& s);
Step target_choice(Session& s);

// Appends the text file to the notes of current_rin; returns carry_over
// when another RIN follows, finish_run otherwise.
Step append_notes(Session& s);

Step finish_run(Session& s);
Step finish_run_closing(Session& s);
Step terminated_screen(Session& s);
Step repeat_menu(Session& s);
Step carry_over(Session& s);
Step restart_or_quit(Session& s);

// Not a step: every value of ProgramState back to its start value and
// every file closed, with no screen drawn (reset_all and carry_over).
void reset_state(Session& s);
// Not a step: the note run under way, if any, is over: its files are let
// go of and what it still reserves is taken back.
void end_note_run(Session& s) noexcept;

// Brings NOTES2.DAT into the state the engine relies on (called by the
// target choice when a database has just been entered). A notes file that
// is not there throws os::FileError like any failure; it is not created.
// When the gate's survey taken just now found no record that the check
// would change, the check's standby line is shown as always, but the file
// is not read a second time (run::Run::check_note_file).
void check_notes_file(Session& s);

// Looks at the text file once, right after its location is confirmed, and
// warns of a file large enough to reach the note line limit and of lines
// too long for PAF's note display. Returns true when the user may go on;
// false when the user quit, with every open file closed, and the caller
// then ends the run on the TERMINATED screen. Reads only the text file;
// throws os::FileError when it cannot be found, opened or read.
bool prescan_text_file(Session& s);

// Rows 15 and 16 of the location screen, which its own texts leave empty:
// on choosing a database whose latest run was cut short, what says so and
// names `quillet resume` for it (nothing otherwise).
inline constexpr int kCutShortRow = 15;
void show_cut_short_notice(Session& s);

}  // namespace quillet::flow

// The lines a multi-RIN run keeps in the terminal for the moment the
// program ends, however it ends (Ctrl-C included): the last RIN whose
// notes were extended, the next one to do, and the command that finishes
// the run from there, so that the user can go on without adding the text
// to anyone twice. The screens cannot start a run in the middle of the
// database (A starts at RIN 1, G takes a list), so the command is the
// command line's.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "notes/rin.h"
#include "state/run_tally.h"

namespace quillet::flow {

// "quillet: last RIN whose notes were extended: 7; next RIN to do: 8.",
// or, before any was extended, "quillet: no notes were extended yet; next
// RIN to do: 1.". It fits one row of 80 columns for any two RINs up to
// 65,535 (74 characters at the most), so it never wraps in the terminal.
std::string resume_note(const state::RunTally& tally, notes::Rin next_rin);

// The command that gives the text to `rins_left`, the RINs of the run not
// yet done, in the run's order (the first is the next to do): "quillet add
// DIR FILE --all --from N" for a run over everyone, "quillet add DIR FILE
// --rins 3-4,9" for a group. DIR and FILE are the typed locations as host
// paths (the current folder "." for an empty one), quoted for the shell.
// Empty when no RIN is left (run/finish_line.h, as quillet add says it).
std::string finish_command(std::string_view data_dir, std::string_view text_path,
                           notes::Target target, std::span<const notes::Rin> rins_left);

}  // namespace quillet::flow

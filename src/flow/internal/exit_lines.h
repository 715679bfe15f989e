// The lines the program leaves in the terminal below its last screen,
// however it ends (N at the question, the TERMINATED screen, Ctrl-C): what
// each run since the start did (its summary rows and the folder of its
// backup) and, while a multi-RIN run has not reached its end, where it
// stands and the command that finishes it. The screen itself is cleared
// or replaced at the end; these plain lines stay readable in the
// scrollback.
#pragma once

#include <cstdint>
#include <string>

#include "state/step.h"

namespace quillet::flow {

// The lines, each ended by '\n': the rows of every run that reached the
// note engine, each row begun with "Run 2: " and the like when more than
// one did, then the current run's resume lines.
std::string exit_lines(const state::Session& s);

// Hands the lines to the terminal, for whatever way the program ends.
void keep_exit_lines(state::Session& s);

// How many individuals received text since the program started, over
// every run.
std::uint64_t extended_since_start(const state::Session& s);

}  // namespace quillet::flow

// What `quillet undo DIR --run ID` and the `quillet resume` that finishes
// one cut short print of each individual: the lines taken out, or why it
// was left unchanged, and the run taken out as its record names it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cli/command_io.h"
#include "cli/internal/run_removal.h"

namespace quillet::cli {

// "run FOLDER (DESCRIPTION)", escaped for the terminal.
std::string removed_run(const RunRemoval& r);

// Prints one line per individual (the lines a dry run would take out
// under it) and a complaint of `word` for each left unchanged; returns
// how many were reverted.
std::size_t tell_individuals(CommandIo& io, std::string_view word, const RunRemoval& r,
                             bool dry_run);

}  // namespace quillet::cli

// Why a run of quillet add may not write the database, asked once its
// files are found and before anything else is done: for the run itself and
// for its dry run, which differ only in how they say that nothing was done.
#pragma once

#include <string>
#include <string_view>

#include "notes/database.h"
#include "notes/database_gate.h"
#include "os/file_system.h"
#include "run/run.h"

namespace quillet::run {

// Empty when the run may write: the gate's refusal (the locks held by
// another program, a damaged database), then what stops every run (an
// undo cut short, a data file under two names), each followed by
// `nothing_done` ("nothing was added"). Holds the gate when it allows the
// run. `shown_dir` is the folder as the user named it.
std::string why_not_written(os::FileSystem& fs, notes::DatabaseGate& gate,
                            const notes::Database& db, const std::string& shown_dir,
                            std::string_view nothing_done);
// The same for a run that holds the gate through `run`, which then knows
// whether the note file check must read the notes file again.
std::string why_not_written(os::FileSystem& fs, Run& run, const notes::Database& db,
                            const std::string& shown_dir, std::string_view nothing_done);

}  // namespace quillet::run

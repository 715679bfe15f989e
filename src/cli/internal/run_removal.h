// `quillet undo DIR --run ID` without its command line: takes out of each
// individual's notes exactly the lines that one earlier run added, from
// that run's record, leaving every later run's lines and everything else
// as they are (notes/lines_removal.h plans it, the engine's commit writes
// it). It is a run of its own, with a backup and a record as quillet
// add's (RunBackups), so that `quillet undo DIR` puts it back, and one
// cut short is finished by `quillet resume` (finish_removal). The
// command's part prints what this returns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "backup/backup_folders.h"
#include "cli/arguments.h"
#include "notes/database_gate.h"
#include "os/file_system.h"

namespace quillet::cli {

struct RunRemoval {
  enum class Outcome {
    done,     // every individual was looked at (each one's own outcome below)
    refused,  // nothing was written: `message` says why
    failed,   // a failure stopped it: `message`; those before it were reverted
  };
  Outcome outcome = Outcome::refused;
  std::string message;
  // refused: a resumption's, because the files changed since the stop.
  bool changed = false;
  std::string folder;  // the run taken out: its backup folder's name
  std::string run;     // and what it was, as its record says
  struct Individual {
    std::uint32_t rin = 0;
    enum class What {
      reverted,    // its lines are out (a dry run: would be)
      edited,      // its notes no longer hold the run's lines as written
      emptied,     // it has no notes now
      not_ours,    // what follows them is not as this program stores lines
      notes_full,  // the lines after them would need a block above 65,535
      damaged,     // its notes are damaged (the survey), left unchanged
      stopped,     // not reached: a failure stopped the undo before it
    } what = What::reverted;
    std::size_t lines = 0;             // how many lines it takes out
    std::vector<std::string> removed;  // a dry run: those lines
  };
  std::vector<Individual> individuals;
  std::string backup_folder;  // of this run, host path; empty when none was made
  std::string end_failure;    // what could not be recorded at its end
};

// Takes the run `id` out of the database at `paths` (`shown_dir`: the
// folder as the user named it); with `dry_run`, only says what it would
// take out and writes nothing. Its own backup leaves `keep` of them.
RunRemoval remove_run(os::FileSystem& fs, const DatabasePaths& paths, const std::string& shown_dir,
                      const std::string& id, bool dry_run, backup::Keep keep = {});

// Why an individual was left unchanged, as the messages say it.
std::string_view left_unchanged_reason(RunRemoval::Individual::What what);

// What `quillet resume` hands the removal that finishes an undo of a
// run's lines cut short: the locks it has held since its decision, the
// run whose lines the undo takes out (its folder, as the undo's record
// names it), and the individuals still to do, in the order it took them.
struct ResumedRemoval {
  notes::DatabaseGate& gate;
  std::string folder;
  std::vector<std::uint32_t> rins;
};

// Takes the lines of that run out of exactly those individuals, as a run
// of its own described as the resumption of the undo. Each must still
// hold the run's lines as it stored them: else nothing is written and
// the outcome is `refused`, naming the first that does not.
RunRemoval finish_removal(os::FileSystem& fs, const DatabasePaths& paths,
                          const std::string& shown_dir, const ResumedRemoval& resumed, bool dry_run,
                          backup::Keep keep = {});

}  // namespace quillet::cli

// Puts back the files of the latest backup, when both database files are
// still exactly as the run that made it left them (the manifest's after
// part, by size and SHA-256), or, when that run recorded no end (a kill,
// a power cut), when they differ from the backup only where the run's
// record said before writing that it would write (stop_check.h). Each file is restored through a
// synced new file renamed over the old one, INDIV2.DAT first, so a kill at any point leaves each
// file either as the run left it or as the backup holds it, and never a notes pointer into blocks
// that NOTES2.DAT no longer has. A file that already holds the backup's bytes (an undo that was cut
// short) is left as it is. The backup is then marked as undone, so a further undo reaches the one
// before it.
#pragma once

#include <string>
#include <vector>

#include "backup/manifest.h"
#include "paf/file_system.h"

namespace quillet::backup {

struct UndoReport {
  enum class Outcome {
    restored,    // the files are back as the backup holds them
    no_backup,   // there is no backup to undo
    unfinished,  // the run recorded no end, and the files hold changes it does not account for
    changed,     // a file is neither as the run left it nor as the backup holds it
    damaged,     // a copy in the backup does not hold what its manifest says
  };
  Outcome outcome = Outcome::no_backup;
  std::string folder;  // the backup's folder (host path, ending in '/')
  Manifest manifest;
  std::vector<std::string> files;  // changed or damaged: those files; restored: those put back
};

UndoReport undo_latest(paf::FileSystem& fs, const std::string& data_dir);

}  // namespace quillet::backup

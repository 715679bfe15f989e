// Puts back the files of the latest backup, when both database files are
// still exactly as the run that made it left them (the manifest's after
// part, by size and SHA-256) or, when that run recorded no end (a kill,
// a power cut), when they differ from the backup only where the run's
// record said before writing that it would write (stop_check.h); and only
// from a backup this program made:
// files of a trusted owner (in a folder of an earlier version, 0700),
// 0600 with no other link, each copy holding what the manifest says.
//
// The backup's bytes are written into the existing files, so each keeps
// its inode, its links, its owner, group and mode; a symbolic link is
// written through to its target only in a folder that is the user
// running's own and private: in any other (root undoing another user's
// database) the file system's open refuses a link, and a file that
// folder's owner could not have written (os::UnsafeFile), so that undo
// does only what the owner could do. A journal is taken for one only when
// it is this program's. Before the first of those writes, a journal
// ("undo.txt") is made durable in the backup's folder: while it is there
// the undo is under way, every run on the database refuses to write
// (undo_cut_short), and the next undo finishes it, whatever a kill, a full
// disk or a power loss left in the files, since the copies it writes from
// never change. The backup is marked as undone (a file "ID.undone" made
// durable beside its files, or an earlier version's folder renamed) and
// then the journal removed, so a further undo reaches the one before it.
#pragma once

#include <string>
#include <vector>

#include "backup/manifest.h"
#include "os/file_system.h"

namespace quillet::backup {

inline constexpr const char* kUndoJournal = "undo.txt";

struct UndoReport {
  enum class Outcome {
    restored,    // the files are back as the backup holds them
    no_backup,   // there is no backup to undo
    unfinished,  // the run recorded no end, and the files hold changes it does not account for
    changed,     // a file is neither as the run left it nor as the backup holds it
    damaged,     // a copy in the backup does not hold what its manifest says
    untrusted,   // the latest backup is not one this program made as it makes them
  };
  Outcome outcome = Outcome::no_backup;
  std::string folder;  // the backup's path, a file's name appended (backup_path)
  Manifest manifest;
  // changed or damaged: those files; restored: those put back; untrusted:
  // the names in the folder that are not as this program makes them.
  std::vector<std::string> files;
  // An undo of this backup had been cut short: restored, it was finished;
  // damaged or untrusted, it cannot be, and every run stays refused until
  // the files are copied back by hand and the journal removed.
  bool cut_short = false;
  std::vector<std::string> manifest_names() const {
    std::vector<std::string> names;
    for (const auto& [name, state] : manifest.before) names.push_back(name);
    return names;
  }
};

// REQUIRES: the caller holds the database's locks.
UndoReport undo_latest(os::FileSystem& fs, const std::string& data_dir);

// "an undo of DIR was cut short: run quillet undo DIR again" when an undo
// of the database in `data_dir` (host path) is under way or was cut short,
// with `shown` as DIR; empty otherwise. Every write path asks it before the
// first write to a database.
std::string undo_cut_short(os::FileSystem& fs, const std::string& data_dir,
                           const std::string& shown);

// Why the database in `data_dir` may not be written, empty when nothing
// stops it: an undo cut short, or a data file under two names that differ
// only in case.
std::string write_refusal(os::FileSystem& fs, const std::string& data_dir,
                          const std::string& shown);

}  // namespace quillet::backup

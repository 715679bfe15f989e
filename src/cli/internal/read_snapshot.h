// The database files a command that only reads holds while it reads: each
// opened read-only and under a shared lock, which a run, an undo and a
// resume (who take a write lock on INDIV2.DAT and NOTES2.DAT before they
// write) exclude. So what it prints is the database as one moment left it,
// never a file half written; while another program writes, it refuses.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/backup_folders.h"
#include "cli/arguments.h"
#include "cli/command_io.h"
#include "os/file_system.h"
#include "paf/individual_file.h"
#include "paf/notes_file.h"

namespace quillet::cli {

struct ReadSnapshot {
  std::unique_ptr<os::File> indiv_file;
  std::unique_ptr<os::File> notes_file;
  paf::IndividualFile indiv;
  paf::NameFile names;
  paf::NotesFile notes;
};

// Opens the database's INDIV2.DAT, NAME2.DAT and NOTES2.DAT and takes the
// read locks; nothing, after telling why, when another program holds a
// write lock. A failure of the machine throws os::FileError.
std::optional<ReadSnapshot> read_snapshot(CommandIo& io, std::string_view word,
                                          const std::string& dir, const DatabasePaths& paths);

// What a command that reads only the backups and the run records
// (`backups`, `verify`, `log`) holds while it reads: INDIV2.DAT under a
// shared lock. Every writer takes its write lock before it makes, prunes or
// undoes a backup or writes a record, so no backup goes or changes under
// the reader. Holds nothing when the folder has no INDIV2.DAT (nothing
// there writes backups); std::nullopt, after telling why, when another
// program writes.
std::optional<std::unique_ptr<os::File>> backups_read_lock(CommandIo& io, std::string_view word,
                                                           const std::string& dir,
                                                           const DatabasePaths& paths);

// What `backups` and `verify` read: the database in `dir` found, the
// lock of backups_read_lock held, quillet-backups opened and its backups
// listed (none when it is not there). Nothing, after telling why, when the
// database is not found or another program writes. Throws as
// backup::open_backups and backup::backup_folders do.
struct BackupsRead {
  DatabasePaths paths;
  std::unique_ptr<os::File> lock;
  backup::BackupsPlace place;
  std::vector<backup::BackupFolder> folders;
};
std::optional<BackupsRead> read_backups(CommandIo& io, std::string_view word,
                                        const std::string& dir);

}  // namespace quillet::cli

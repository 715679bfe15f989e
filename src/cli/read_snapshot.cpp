/*
 * Opens a database's files for commands that only read, under read locks, so that they do not work
 * on files another program is writing. A refused lock is told to the user and returned as nullopt,
 * whereas a failed open leaves as os::FileError. The backup listing holds its lock before it looks
 * at the backup folders and hands it back with the result.
 */
#include "cli/internal/read_snapshot.h"

#include <cerrno>

#include "os/file_error.h"

#include "cli/internal/database_files.h"
#include "paf/data_files.h"
#include "paf/found_names.h"
#include "paf/record_file.h"

namespace quillet::cli {
namespace {

void tell_in_use(CommandIo& io, std::string_view word, const std::string& dir) {
  complain(io, word,
           "the database in " + dir +
               " is being written by another program; nothing was read, try again when it "
               "has finished");
}

}  // namespace

std::optional<ReadSnapshot> read_snapshot(CommandIo& io, std::string_view word,
                                          const std::string& dir, const DatabasePaths& paths) {
  auto indiv = paf::open_found(io.fs, paths.indiv, os::OpenMode::read_only);
  auto notes = paf::open_found(io.fs, paths.notes, os::OpenMode::read_only);
  if (!indiv->try_read_lock() || !notes->try_read_lock()) {
    tell_in_use(io, word, dir);
    return std::nullopt;
  }
  // Both record files borrow their handles, so the snapshot has to carry the handles too. Moving a
  // unique_ptr leaves the File itself where it is, so what was borrowed stays valid. The names
  // file gets no lock of its own.
  paf::IndividualFile indiv_records{paf::borrow_records(*indiv, paf::IndividualRecord::kSize)};
  paf::NotesFile note_records{paf::borrow_records(*notes, paf::kNoteRecordSize)};
  paf::NameFile names{paf::RecordFile(paf::open_found(io.fs, paths.names, os::OpenMode::read_only),
                                      paf::NameRecord::kSize)};
  return ReadSnapshot{std::move(indiv), std::move(notes), std::move(indiv_records),
                      std::move(names), std::move(note_records)};
}

std::optional<std::unique_ptr<os::File>> backups_read_lock(CommandIo& io, std::string_view word,
                                                           const std::string& dir,
                                                           const DatabasePaths& paths) {
  std::unique_ptr<os::File> indiv;
  try {
    indiv = paf::open_found(io.fs, paths.indiv, os::OpenMode::read_only);
  } catch (const os::FileError& e) {
    // Without an individuals file there is nothing to lock: the result is an optional that holds a
    // null pointer, and read_backups goes on. nullopt is kept for a database in use.
    if (e.code() != ENOENT) throw;
    return std::unique_ptr<os::File>{};
  }
  if (!indiv->try_read_lock()) {
    tell_in_use(io, word, dir);
    return std::nullopt;
  }
  return indiv;
}

std::optional<BackupsRead> read_backups(CommandIo& io, std::string_view word,
                                        const std::string& dir) {
  std::optional<DatabasePaths> paths = find_database(io, word, dir, {paf::kIndivFileName});
  if (!paths) return std::nullopt;
  std::optional<std::unique_ptr<os::File>> lock = backups_read_lock(io, word, dir, *paths);
  if (!lock) return std::nullopt;
  BackupsRead read{std::move(*paths), std::move(*lock), {}, {}};
  // `paths` has been moved from by now, hence read.paths.
  read.place = backup::open_backups(io.fs, read.paths.data_dir, false);
  if (read.place.top) read.folders = backup::backup_folders(*read.place.top, read.place.trust);
  return read;
}

}  // namespace quillet::cli

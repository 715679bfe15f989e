// The backup a run makes before its first write to a database: copies of
// INDIV2.DAT and NOTES2.DAT in "quillet-backups/" in the data directory,
// named by the backup's ID (backup_folders.h, flat_folder.h), with a
// manifest of the run and of both files before it and, once it has ended,
// after it. quillet-backups and the copies are their owner's only (a
// family's data). The five latest
// complete backups are kept (or as many as the run is told to keep), once
// the new one is complete and proved; older ones and half-made ones are
// removed.
// PAF's own .BAK files are never touched.
//
// A backup that cannot be made throws FileError before the run writes
// anything, and leaves no file of it behind when it can help it.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backup/backup_folders.h"
#include "backup/manifest.h"
#include "os/file_system.h"

namespace quillet::backup {

// The database file `name` as it stands in `data_dir` (host path, empty or
// ending in '/'), found without regard to case. A file that is missing
// throws FileError (open, ENOENT); two names that differ only in case
// throw FileError naming both (case_clash_text).
std::string database_file(os::FileSystem& fs, const std::string& data_dir, const char* name);

// "DIR holds both INDIV2.DAT and indiv2.dat, ..." for the names found.
std::string case_clash_text(const std::string& data_dir, const os::Found& found);

class RunBackup {
 public:
  // When a backup made is durable: at once, or only at make_durable(),
  // so that what is written into its folder meanwhile (the run's record,
  // headed by the manifest: record_heading()) shares the folder's one
  // sync, and the manifest the record's. Nothing may be written to the
  // database before the backup is durable.
  enum class Durable { now, at_make_durable };

  // Makes the backup of the database in `data_dir` for the run described
  // by `run`, at `now`, then, once it is durable, reads it back and
  // proves it (backup_proof.h), and only then prunes the others to `keep`.
  // A backup that does not prove sound is removed and throws FileError, and
  // nothing is pruned.
  static RunBackup make(os::FileSystem& fs, const std::string& data_dir, const std::string& run,
                        std::time_t now, Durable durable = Durable::now, Keep keep = {});

  // Writes the manifest alone (synced), unless a record headed by it is
  // in the folder; syncs the folder, and with it the names of the copies,
  // the manifest and whatever else was put there, then the folder's own
  // name in quillet-backups; proves the backup; then prunes. Does nothing
  // once durable. A failure removes the folder as far as it can and throws
  // FileError: there is no backup, and the database must not be written.
  void make_durable();
  bool durable() const { return pending_ == nullptr; }

  // Records how the run left the files (the manifest's after part), at
  // `now`, making the backup durable first. The after part goes into a
  // file of its own, manifest-after.txt, not synced, and neither is the
  // folder: a power cut that loses it leaves the manifest as it was, of
  // a run that recorded no end, which an undo checks against the run's
  // record. The manifest is never written over. Once only; later calls
  // do nothing.
  void finish(os::FileSystem& fs, std::time_t now);

  // While the manifest waits for the record (Durable::at_make_durable and
  // not yet durable): the manifest's text, which the run's record written
  // into the folder as manifest-run.txt begins with, so that one
  // sync of that file makes both durable. Empty otherwise.
  std::string record_heading() const;

  // The host path of its files, to which a file's name is appended:
  // "…/quillet-backups/ID." (backup_path).
  const std::string& folder() const { return folder_; }
  bool finished() const { return !manifest_.after.empty(); }

 private:
  // What make_durable() has still to do: the folder, and quillet-backups.
  struct Pending;

  RunBackup(std::string data_dir, std::string folder, std::string id, Manifest m,
            std::shared_ptr<Pending> p, Keep keep)
      : data_dir_(std::move(data_dir)),
        folder_(std::move(folder)),
        id_(std::move(id)),
        manifest_(std::move(m)),
        pending_(std::move(p)),
        keep_(keep) {}

  std::string data_dir_;
  std::string folder_;
  std::string id_;
  Manifest manifest_;
  std::shared_ptr<Pending> pending_;
  Keep keep_;
};

// Writes the manifest into `folder` through a synced new file and a rename;
// the file is handed over as `place` says. The folder is not synced: its
// caller does that when the name must be durable.
void store_manifest(const BackupsPlace& place, os::Directory& folder, const Manifest& m);

// "2026-12-23 19:40:12" for local time `t`.
std::string local_time_text(std::time_t t);

}  // namespace quillet::backup

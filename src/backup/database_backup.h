// The backup a run makes before its first write to a database: copies of
// INDIV2.DAT and NOTES2.DAT in a new folder under "quillet-backups/" in the
// data directory, named by the local date and time
// ("2026-12-23_19-40-12"), with a manifest of the run and of both files
// before it and, once it has ended, after it. The folders are readable by
// their owner only (a family's data); the copies keep the originals'
// modes. The five latest backups are kept, older ones removed. PAF's own
// .BAK files are never touched.
//
// A backup that cannot be made throws FileError before the run writes
// anything, and leaves no half-made folder behind when it can help it.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "backup/manifest.h"
#include "paf/file_system.h"

namespace quillet::backup {

inline constexpr const char* kBackupsFolder = "quillet-backups";
inline constexpr std::size_t kKeptBackups = 5;
inline constexpr unsigned kFolderMode = 0700;
// The two files a run may write, as PAF names them.
inline constexpr const char* kBackedUpFiles[] = {"INDIV2.DAT", "NOTES2.DAT"};

// The database files as they stand in `data_dir` (host path, empty or
// ending in '/'): the name each has there, found without regard to case.
// A file that is missing throws FileError (open, ENOENT).
std::string database_file(paf::FileSystem& fs, const std::string& data_dir, const char* name);

// "quillet-backups/" under `data_dir`.
std::string backups_dir(const std::string& data_dir);

// The backup folders in `data_dir`, oldest first (by name, which is by
// date and time); undone ones included.
std::vector<std::string> backup_folders(paf::FileSystem& fs, const std::string& data_dir);

// The suffix of a folder whose backup has been put back by an undo.
inline constexpr const char* kUndoneSuffix = ".undone";

class RunBackup {
 public:
  // Makes the backup of the database in `data_dir` for the run described
  // by `run`, at local time `now`, then removes the oldest backups beyond
  // the five latest.
  static RunBackup make(paf::FileSystem& fs, const std::string& data_dir, const std::string& run,
                        std::time_t now);

  // Records how the run left the files (the manifest's after part), at
  // local time `now`. Once only; later calls do nothing.
  void finish(paf::FileSystem& fs, std::time_t now);

  const std::string& folder() const { return folder_; }  // host path, ending in '/'
  bool finished() const { return !manifest_.after.empty(); }

 private:
  RunBackup(std::string data_dir, std::string folder, Manifest m)
      : data_dir_(std::move(data_dir)), folder_(std::move(folder)), manifest_(std::move(m)) {}

  std::string data_dir_;
  std::string folder_;
  Manifest manifest_;
};

// Writes the manifest into `folder` through a synced new file and a rename.
void store_manifest(paf::FileSystem& fs, const std::string& folder, const Manifest& m);

// "2026-12-23 19:40:12" for local time `t`.
std::string local_time_text(std::time_t t);

}  // namespace quillet::backup

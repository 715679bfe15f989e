// The folder "quillet-backups" in a data directory and the backups in it.
// Each backup is named by an ID, a sequence number and the UTC time it was
// made ("000042_2026-12-25_10-41-33Z"), so the IDs sort in the order the
// backups were made whatever the clock does, and a number is never given
// twice while a backup holds it. A backup's files are in quillet-backups
// itself, each named by the ID, a dot and its own name (flat_folder.h);
// one made by an earlier version is a folder named by the ID, holding the
// same files under their own names; both are read alike (open_backup).
// Only this program's user
// controls the folder: it is created 0700, and one that is a link, belongs
// to someone else or that others may write is refused. Every name in it is
// reached at its directory's descriptor and never through a link, so a
// link planted there leads nowhere.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backup/manifest.h"
#include "os/file_error.h"
#include "os/file_system.h"

namespace quillet::backup {

inline constexpr const char* kBackupsFolder = "quillet-backups";
inline constexpr std::size_t kKeptBackups = 5;
inline constexpr unsigned kFolderMode = 0700;
inline constexpr unsigned kFileMode = 0600;
// The suffix of a folder whose backup has been put back by an undo.
inline constexpr const char* kUndoneSuffix = ".undone";

struct FolderName {
  std::uint64_t sequence = 0;
  bool undone = false;
};
// Nothing when `name` is no backup folder's name.
std::optional<FolderName> parse_folder_name(std::string_view name);
// The ID of the backup that the file `name` in quillet-backups belongs to
// ("000042_2026-12-25_10-41-33Z" of "000042_2026-12-25_10-41-33Z.INDIV2.DAT",
// flat_folder.h); nothing for a name of no backup's file.
std::optional<std::string> flat_backup_id(std::string_view name);
// The file that marks a backup of files in quillet-backups as undone
// (a folder of its own is renamed instead).
inline constexpr const char* kUndoneMark = "undone";
// The name of backup number `sequence`, made at `now`.
std::string folder_name(std::uint64_t sequence, std::time_t now);

// A quillet-backups that someone else could control: nothing is written to
// it and nothing in it is used. what() is the whole message.
class UntrustedBackups : public os::FileError {
 public:
  UntrustedBackups(std::string path, const std::string& message)
      : os::FileError(os::FileOp::open, std::move(path), 0, message), message_(message) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// Whose files in quillet-backups are this program's: those of the user
// running, and when root runs it, those of the folder's owner too.
struct Trust {
  std::uint32_t owner = 0;
  bool root_too = false;
  bool operator()(std::uint32_t uid) const { return uid == owner || (root_too && uid == 0); }
};

// The data directory and its quillet-backups, opened for work at their
// descriptors, with whose files are trusted.
struct BackupsPlace {
  std::unique_ptr<os::Directory> data;
  std::unique_ptr<os::Directory> top;  // null when there is no quillet-backups
  Trust trust;
  // Root working in another user's quillet-backups gives what it makes
  // there to that user (and the folder's group), so that the user's own
  // runs and undo trust it: no owner, no group otherwise.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> give_to;
  // Gives the entry `name` of `dir` away as give_to says.
  void hand_over(os::Directory& dir, const std::string& name) const;
};

// Opens quillet-backups in `data_dir` (host path, empty or ending in '/'),
// creating it 0700 (and making its name durable) when `create`. Throws
// UntrustedBackups for one that is a link, is not owned by the user
// running (as root: by root or the data directory's owner), or that group
// or others may write.
BackupsPlace open_backups(os::FileSystem& fs, const std::string& data_dir, bool create);

// Whether an entry is one this program made: a regular file (with no other
// link to it) or, `directory`, a directory, of a trusted owner, with
// exactly `mode`.
bool made_by_us(const os::EntryStatus& e, const Trust& trust, bool directory, unsigned mode);

struct BackupFolder {
  // A folder's name, or the ID of a backup whose files are in
  // quillet-backups itself (`flat`).
  std::string name;
  FolderName parsed;
  bool flat = false;
  // What it holds: a trusted manifest (complete), none yet (half-made:
  // a backup cut short before its run wrote anything), a manifest that
  // does not read or is not this program's (damaged: its copies may still
  // be all there is of the files before a run, so it is never removed,
  // and never used), or something this program did not make (foreign:
  // never used, never removed).
  enum class State { complete, half_made, damaged, foreign } state = State::foreign;
  std::optional<Manifest> manifest;
  std::string manifest_file;  // the name of the file that holds it, when named
};
// The backup folders, oldest first.
std::vector<BackupFolder> backup_folders(os::Directory& top, const Trust& trust);
// Their names, oldest first (none without quillet-backups).
std::vector<std::string> backup_folders(os::FileSystem& fs, const std::string& data_dir);

// The backup `f` of `top` as a folder: its own, or its files in `top`
// (flat_folder.h), which must outlive it.
std::unique_ptr<os::Directory> open_backup(os::Directory& top, const BackupFolder& f);
// Its host path, to which a file's name is appended: "…/quillet-backups/
// NAME/", or "…/quillet-backups/ID." for one of files in quillet-backups.
std::string backup_path(const std::string& data_dir, const BackupFolder& f);
// A backup's path as a message names it: a folder's as it is, the files
// of one in quillet-backups as "…/quillet-backups/ID.*".
std::string shown_backup(const std::string& path);

// The manifest in `folder`, when it is one this program made: from
// manifest.txt, or heading manifest-run.txt, with the after part
// from manifest-after.txt when that reads whole (manifest.h).
std::optional<Manifest> read_manifest(os::Directory& folder, const Trust& trust);
// The name of the file in `folder` that holds its manifest, whether it
// reads or not: nothing when there is none.
const char* manifest_name_in(os::Directory& folder);

// Removes the folder `name` in `top`: every name in it that is no
// directory, the manifest first (so that what a stop leaves is a
// half-made backup), then the folder itself (which stays when something
// is left).
void remove_folder(os::Directory& top, const std::string& name);
// The same for the backup `f`, a folder or files in `top`.
void remove_backup(os::Directory& top, const BackupFolder& f);

// How many complete backups a run leaves: the latest `count`, its own
// among them, or every one when `all`.
struct Keep {
  std::size_t count = kKeptBackups;
  bool all = false;
  bool operator==(const Keep&) const = default;
};
// "all", or a whole number from 1 to 999999 written with digits only;
// nothing for anything else ("0", "-1", "3x", "").
std::optional<Keep> parse_keep(std::string_view text);

// Removes every half-made folder but `own`, then the oldest complete
// backups beyond the `keep` latest, never `own`.
void prune(os::Directory& top, const Trust& trust, const std::string& own, Keep keep = {});

// The bytes the files of a folder of ours hold (its copies, manifest and
// record): what the backup costs on disk, near enough.
std::uint64_t bytes_held(os::Directory& top, const BackupFolder& f);

// "quillet-backups/" under `data_dir`.
std::string backups_dir(const std::string& data_dir);
// A data directory (host path) as a message names it.
std::string shown_dir(const std::string& data_dir);

}  // namespace quillet::backup

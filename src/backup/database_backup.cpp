#include "backup/database_backup.h"

#include <algorithm>
#include <cerrno>

#include "backup/backup_proof.h"
#include "backup/internal/flat_folder.h"
#include "backup/record/internal/one_line.h"
#include "backup/record/run_record_file.h"
#include "os/file_error.h"

namespace quillet::backup {
namespace {

// Without a '/' find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is returned.
std::string base_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The number after every backup's there is, a folder or files, whatever
// state it is in.
std::uint64_t next_sequence(os::Directory& top) {
  std::uint64_t last = 0;
  for (const std::string& name : top.list()) {
    const std::optional<std::string> id = flat_backup_id(name);
    if (const auto f = parse_folder_name(id ? *id : name)) last = std::max(last, f->sequence);
  }
  return last + 1;
}

// Removes what a backup that is no backup left, as far as it can.
void remove_made(os::Directory& folder) {
  try {
    for (const std::string& entry : folder.list()) folder.remove(entry);
  } catch (const os::FileError&) {
  }
}

// Reads the new backup back as undo and verify will, through its folder's
// name: its manifest must be the one written and its copies must prove
// sound, or no older backup may give way to it.
void prove_made(os::Directory& top, const std::string& name, const Trust& trust,
                const Manifest& m) {
  const std::unique_ptr<os::Directory> folder = std::make_unique<FlatFolder>(top, name);
  const std::optional<Manifest> read = read_manifest(*folder, trust);
  if (!read || format_manifest(*read) != format_manifest(m)) {
    throw os::FileError(os::FileOp::read, folder->path() + kManifestName, EIO,
                        "the backup's manifest does not read back as written");
  }
  const BackupProof proof = prove_copies(*folder, trust, m);
  if (proof.verdict != BackupProof::Verdict::sound) {
    throw os::FileError(os::FileOp::read, folder->path(), EIO,
                        "the backup's copies do not read back as made");
  }
}

}  // namespace

std::string case_clash_text(const std::string& data_dir, const os::Found& found) {
  std::string names = base_name(found.path);
  for (std::size_t i = 0; i < found.others.size(); ++i) {
    names += (i + 1 == found.others.size() ? " and " : ", ") + base_name(found.others[i]);
  }
  return shown_dir(data_dir) + " holds both " + names +
         ", whose names differ only in case; it is not known which one PAF uses, so nothing is "
         "written to the database until one of them is removed or renamed";
}

std::string database_file(os::FileSystem& fs, const std::string& data_dir, const char* name) {
  const os::Found found = fs.find(data_dir + name);
  if (found.kind != os::Found::Kind::file) {
    throw os::FileError(os::FileOp::open, data_dir + name, ENOENT);
  }
  if (!found.others.empty()) {
    throw os::FileError(os::FileOp::open, data_dir + name, 0, case_clash_text(data_dir, found));
  }
  return found.path;
}

void store_manifest(const BackupsPlace& place, os::Directory& folder, const Manifest& m) {
  const std::string fresh = std::string(kManifestName) + ".new";
  folder.remove(fresh);  // left by a run that was killed while writing it
  write_new_file(folder, fresh, format_manifest(m), kFileMode);
  place.hand_over(folder, fresh);
  folder.rename(fresh, kManifestName);
}

std::string local_time_text(std::time_t t) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

struct RunBackup::Pending {
  BackupsPlace place;
  std::unique_ptr<os::Directory> folder;
  std::string name;
  Keep keep;
  bool manifest_stored = false;  // else it waits to head the run's record
};

RunBackup RunBackup::make(os::FileSystem& fs, const std::string& data_dir, const std::string& run,
                          std::time_t now, Durable durable, Keep keep) {
  std::string sources[2];
  for (int i = 0; i < 2; ++i) sources[i] = database_file(fs, data_dir, kBackedUpFiles[i]);

  auto pending = std::make_shared<Pending>();
  pending->keep = keep;
  pending->place = open_backups(fs, data_dir, true);
  const BackupsPlace& place = pending->place;
  os::Directory& top = *place.top;
  std::string& name = pending->name;

  Manifest m;
  m.run = one_line(run);
  m.started = local_time_text(now);
  // The backup's files go into quillet-backups itself, named by its ID
  // (flat_folder.h), so that one sync of it makes every name durable.
  std::uint64_t n = next_sequence(top);
  try {
    for (std::size_t i = 0; i < std::size(sources); ++i) {
      const std::string file = base_name(sources[i]);
      for (;;) {
        name = folder_name(n, now);
        pending->folder = std::make_unique<FlatFolder>(top, name);
        try {
          m.before[file] = copy_file(fs, sources[i], *pending->folder, file, kFileMode);
          break;
        } catch (const os::FileError& e) {
          // Only the first copy can find its name taken: by a backup made
          // meanwhile, whose number it leaves alone.
          if (e.code() != EEXIST || i != 0) throw;
          ++n;
        }
      }
      place.hand_over(*pending->folder, file);
    }
    if (durable == Durable::now) {
      store_manifest(place, *pending->folder, m);
      pending->manifest_stored = true;
    }
  } catch (const os::FileError&) {
    if (pending->folder) remove_made(*pending->folder);
    throw;
  }
  RunBackup b(data_dir, backups_dir(data_dir) + name + ".", name, std::move(m), std::move(pending),
              keep);
  if (durable == Durable::now) b.make_durable();
  return b;
}

void RunBackup::make_durable() {
  if (!pending_) return;
  // The names in the folder are durable, then the folder's own: with it
  // the backup. It must read back as made; older ones are pruned only at
  // the run's end (finish).
  os::Directory& top = *pending_->place.top;
  try {
    // The manifest heads the run's record when that was written (synced
    // with it), else it goes alone.
    os::Directory& folder = *pending_->folder;
    if (!pending_->manifest_stored &&
        folder.status(kManifestAndRecordName).kind == os::EntryStatus::Kind::missing) {
      store_manifest(pending_->place, folder, manifest_);
    }
    pending_->manifest_stored = true;
    // quillet-backups: the names of the copies, the manifest and the
    // record, all in it, are durable with one sync.
    folder.sync();
    prove_made(top, pending_->name, pending_->place.trust, manifest_);
  } catch (const os::FileError&) {
    // No backup: nothing of it is left to be taken for one.
    remove_made(*pending_->folder);
    throw;
  }
  pending_.reset();
}

void RunBackup::finish(os::FileSystem& fs, std::time_t now) {
  if (finished()) return;
  make_durable();
  Manifest m = manifest_;
  for (const auto& [name, state] : manifest_.before) {
    m.after[name] = measure(fs, database_file(fs, data_dir_, name.c_str()));
  }
  m.finished = local_time_text(now);
  const BackupsPlace place = open_backups(fs, data_dir_, false);
  if (!place.top) throw os::FileError(os::FileOp::open, backups_dir(data_dir_), ENOENT);
  const std::unique_ptr<os::Directory> folder = std::make_unique<FlatFolder>(*place.top, id_);
  folder->remove(kManifestAfterName);  // left by an end that failed
  write_new_file(*folder, kManifestAfterName, format_manifest(m), kFileMode, false);
  place.hand_over(*folder, kManifestAfterName);
  manifest_ = std::move(m);
  // Only a run that has ended gives the older backups up: one cut short
  // keeps them all, so that whatever it was doing (an undo of an older
  // run's lines among them) can still be finished or undone.
  prune(*place.top, place.trust, id_, keep_);
}

std::string RunBackup::record_heading() const {
  return pending_ && !pending_->manifest_stored ? format_manifest(manifest_) : std::string();
}

}  // namespace quillet::backup

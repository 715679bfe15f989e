#include "backup/database_backup.h"

#include <algorithm>
#include <cerrno>

#include "paf/file_error.h"

namespace quillet::backup {
namespace {

// "2026-12-23_19-40-12": a name that sorts by date and time and holds no
// character a file system or a shell would mind.
std::string folder_name(std::time_t t) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d_%H-%M-%S", &tm);
  return buf;
}

bool is_backup_name(const std::string& name) {
  // dddd-dd-dd_dd-dd-dd, then nothing, a same-second suffix or ".undone".
  static constexpr std::string_view kShape = "0000-00-00_00-00-00";
  if (name.size() < kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = name[i] >= '0' && name[i] <= '9';
    if (kShape[i] == '0' ? !digit : name[i] != kShape[i]) return false;
  }
  return true;
}

// A text for one line of the manifest: no control characters.
std::string one_line(std::string s) {
  for (char& c : s) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return s;
}

// Removes a backup folder: the files this program puts there, then the
// folder. Anything else someone put inside keeps the folder in place.
void remove_backup(paf::FileSystem& fs, const std::string& folder) {
  for (const std::string& name : fs.list(folder)) {
    const bool ours = paf::same_file_name(name, kManifestName) ||
                      paf::same_file_name(name, std::string(kManifestName) + ".new") ||
                      std::any_of(std::begin(kBackedUpFiles), std::end(kBackedUpFiles),
                                  [&](const char* f) { return paf::same_file_name(name, f); });
    if (ours) fs.remove(folder + "/" + name);
  }
  try {
    fs.remove_directory(folder);
  } catch (const paf::FileError& e) {
    if (e.code() != ENOTEMPTY && e.code() != EEXIST) throw;
  }
}

void prune(paf::FileSystem& fs, const std::string& data_dir) {
  const std::vector<std::string> folders = backup_folders(fs, data_dir);
  if (folders.size() <= kKeptBackups) return;
  for (std::size_t i = 0; i + kKeptBackups < folders.size(); ++i) {
    remove_backup(fs, backups_dir(data_dir) + folders[i]);
  }
}

}  // namespace

std::string database_file(paf::FileSystem& fs, const std::string& data_dir, const char* name) {
  const paf::Found found = fs.find(data_dir + name);
  if (found.kind != paf::Found::Kind::file) {
    throw paf::FileError(paf::FileOp::open, data_dir + name, ENOENT);
  }
  return found.path;
}

std::string backups_dir(const std::string& data_dir) { return data_dir + kBackupsFolder + "/"; }

std::vector<std::string> backup_folders(paf::FileSystem& fs, const std::string& data_dir) {
  std::vector<std::string> names;
  try {
    names = fs.list(backups_dir(data_dir));
  } catch (const paf::FileError& e) {
    if (e.code() == ENOENT) return {};
    throw;
  }
  std::erase_if(names, [](const std::string& n) { return !is_backup_name(n); });
  std::sort(names.begin(), names.end());
  return names;
}

void store_manifest(paf::FileSystem& fs, const std::string& folder, const Manifest& m) {
  const std::string fresh = folder + kManifestName + ".new";
  fs.remove(fresh);  // left by a run that was killed while writing it
  write_new_file(fs, fresh, format_manifest(m), 0600);
  fs.rename(fresh, folder + kManifestName);
  fs.sync_directory(folder);
}

std::string local_time_text(std::time_t t) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

RunBackup RunBackup::make(paf::FileSystem& fs, const std::string& data_dir, const std::string& run,
                          std::time_t now) {
  std::string sources[2];
  for (int i = 0; i < 2; ++i) sources[i] = database_file(fs, data_dir, kBackedUpFiles[i]);

  const std::string top = backups_dir(data_dir);
  try {
    fs.make_directory(top, kFolderMode);
    fs.sync_directory(data_dir.empty() ? "." : data_dir);
  } catch (const paf::FileError& e) {
    if (e.code() != EEXIST) throw;
  }
  // A second backup within the same second gets a suffix.
  const std::string base = folder_name(now);
  std::string folder;
  for (int n = 1;; ++n) {
    folder = top + base + (n == 1 ? "" : "_" + std::to_string(n)) + "/";
    try {
      fs.make_directory(folder, kFolderMode);
      break;
    } catch (const paf::FileError& e) {
      if (e.code() != EEXIST || n >= 99) throw;
    }
  }

  Manifest m;
  m.run = one_line(run);
  m.started = local_time_text(now);
  try {
    for (int i = 0; i < 2; ++i) {
      const std::string name = sources[i].substr(sources[i].find_last_of('/') + 1);
      m.before[name] = copy_file(fs, sources[i], folder + name);
    }
    store_manifest(fs, folder, m);
    fs.sync_directory(top);
  } catch (const paf::FileError&) {
    try {
      remove_backup(fs, folder);
    } catch (const paf::FileError&) {
    }
    throw;
  }
  prune(fs, data_dir);
  return RunBackup(data_dir, folder, std::move(m));
}

void RunBackup::finish(paf::FileSystem& fs, std::time_t now) {
  if (finished()) return;
  Manifest m = manifest_;
  for (const auto& [name, state] : manifest_.before) {
    m.after[name] = measure(fs, database_file(fs, data_dir_, name.c_str()));
  }
  m.finished = local_time_text(now);
  store_manifest(fs, folder_, m);
  manifest_ = std::move(m);
}

}  // namespace quillet::backup

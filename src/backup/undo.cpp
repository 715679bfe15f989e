#include "backup/undo.h"

#include <cerrno>

#include "backup/database_backup.h"
#include "paf/file_error.h"

namespace quillet::backup {
namespace {

// The newest backup that holds a manifest and has not been undone; a
// folder without one belongs to a backup that was cut short before its
// run wrote anything.
bool latest_backup(paf::FileSystem& fs, const std::string& data_dir, UndoReport& r) {
  const std::vector<std::string> folders = backup_folders(fs, data_dir);
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    if (it->ends_with(kUndoneSuffix)) continue;
    const std::string folder = backups_dir(data_dir) + *it + "/";
    std::optional<Manifest> m;
    try {
      m = parse_manifest(read_whole(fs, folder + kManifestName));
    } catch (const paf::FileError& e) {
      if (e.code() != ENOENT) throw;
    }
    if (!m) continue;
    r.folder = folder;
    r.manifest = std::move(*m);
    return true;
  }
  return false;
}

// Restores one file from the backup through a synced new file and a rename.
void restore(paf::FileSystem& fs, const std::string& data_dir, const std::string& copy,
             const std::string& target, const FileState& expected) {
  const std::string name = target.substr(target.find_last_of('/') + 1);
  const std::string fresh = data_dir + "." + name + ".quillet-undo";
  fs.remove(fresh);  // left by an undo that was killed
  if (!(copy_file(fs, copy, fresh) == expected)) {
    fs.remove(fresh);
    throw paf::FileError(paf::FileOp::write, fresh, EIO, "the backup changed while it was copied");
  }
  fs.rename(fresh, target);
  fs.sync_directory(data_dir.empty() ? "." : data_dir);
}

}  // namespace

UndoReport undo_latest(paf::FileSystem& fs, const std::string& data_dir) {
  UndoReport r;
  if (!latest_backup(fs, data_dir, r)) return r;
  const Manifest& m = r.manifest;

  // Every copy must hold what the manifest says before anything is put back.
  for (const auto& [name, state] : m.before) {
    if (!(measure(fs, r.folder + name) == state)) r.files.push_back(name);
  }
  if (!r.files.empty()) {
    r.outcome = UndoReport::Outcome::damaged;
    return r;
  }

  // Each file must be as the run left it (to be restored) or already as
  // the backup holds it.
  struct Step {
    std::string name;
    std::string target;
    bool needed;
  };
  std::vector<Step> steps;
  for (const char* wanted : kBackedUpFiles) {
    for (const auto& [name, before] : m.before) {
      if (!paf::same_file_name(name, wanted)) continue;
      const std::string target = database_file(fs, data_dir, wanted);
      const FileState now = measure(fs, target);
      const auto after = m.after.find(name);
      const bool as_left = after != m.after.end() && now == after->second;
      if (!as_left && !(now == before)) r.files.push_back(name);
      steps.push_back({name, target, as_left && !(now == before)});
    }
  }
  if (!r.files.empty()) {
    r.outcome = m.after.empty() ? UndoReport::Outcome::unfinished : UndoReport::Outcome::changed;
    return r;
  }

  for (const Step& s : steps) {
    if (!s.needed) continue;
    restore(fs, data_dir, r.folder + s.name, s.target, m.before.at(s.name));
    r.files.push_back(s.name);
  }
  const std::string folder = r.folder.substr(0, r.folder.size() - 1);
  fs.rename(folder, folder + kUndoneSuffix);
  fs.sync_directory(backups_dir(data_dir));
  r.outcome = UndoReport::Outcome::restored;
  return r;
}

}  // namespace quillet::backup

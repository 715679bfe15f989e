#include "backup/backup_folders.h"

#include <algorithm>
#include <cerrno>
#include <map>

#include "backup/file_copy.h"
#include "backup/internal/flat_folder.h"
#include "backup/record/internal/run_record_format.h"
#include "backup/record/record_lines.h"
#include "paf/dos_path.h"

namespace quillet::backup {
namespace {

// A '0' here stands for any digit and every other character for itself. Only the shape is checked,
// so a month of 99 passes.
constexpr std::string_view kStampShape = "0000-00-00_00-00-00Z";
// A least width, not a limit: number 1234567 is written with all seven digits.
constexpr std::size_t kSequenceDigits = 6;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "quillet-backups in DIR <what is wrong>: <what to do>, then run again".
std::string untrusted_text(const std::string& data_dir, const char* what,
                           const char* remedy = "make it private with chmod 700") {
  return std::string(kBackupsFolder) + " in " + shown_dir(data_dir) + " " + what + ": " + remedy +
         ", then run again";
}

// The manifest's lines that head the run's record in the file `name` of
// `folder`: those before the record's title. Nothing when no title
// follows a manifest's worth of lines.
std::optional<std::string> manifest_heading(os::Directory& folder, const char* name) {
  constexpr std::size_t kMostManifestBytes = 64 * 1024;
  const std::unique_ptr<os::File> file = folder.open(name, os::OpenMode::read_only);
  RecordLines lines(*file, 0);
  std::string text;
  while (const std::optional<std::string_view> line = lines.next()) {
    if (*line == kTitle || *line == kOwnTextsTitle) return text;
    text.append(*line);
    text += '\n';
    if (text.size() > kMostManifestBytes) break;
  }
  return std::nullopt;
}

// The manifest as the run's start left it, from either of the files that
// may hold it.
std::optional<Manifest> manifest_before(os::Directory& folder, const Trust& trust) {
  for (const char* name : {kManifestName, kManifestAndRecordName}) {
    const os::EntryStatus e = folder.status(name);
    if (e.kind == os::EntryStatus::Kind::missing) continue;
    if (!made_by_us(e, trust, false, kFileMode)) return std::nullopt;
    if (name == kManifestName) return parse_manifest(read_whole(folder, name));
    const std::optional<std::string> heading = manifest_heading(folder, name);
    return heading ? parse_manifest(*heading) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

const char* manifest_name_in(os::Directory& folder) {
  for (const char* name : {kManifestName, kManifestAndRecordName}) {
    if (folder.status(name).kind != os::EntryStatus::Kind::missing) return name;
  }
  return nullptr;
}

std::optional<FolderName> parse_folder_name(std::string_view name) {
  FolderName f;
  std::size_t at = 0;
  while (at < name.size() && is_digit(name[at])) {
    // A 19th digit refuses the name, which keeps the number below 10^18 and the sum below from
    // overflowing.
    if (at >= 18) return std::nullopt;
    f.sequence = f.sequence * 10 + static_cast<std::uint64_t>(name[at] - '0');
    ++at;
  }
  // Too few digits refuse a name such as "42_...", and the size test must come before name[at] is
  // read.
  if (at < kSequenceDigits || at >= name.size() || name[at] != '_') return std::nullopt;
  std::string_view rest = name.substr(at + 1);
  if (rest.size() < kStampShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kStampShape.size(); ++i) {
    if (kStampShape[i] == '0' ? !is_digit(rest[i]) : rest[i] != kStampShape[i]) {
      return std::nullopt;
    }
  }
  rest.remove_prefix(kStampShape.size());
  if (rest == kUndoneSuffix) {
    f.undone = true;
  } else if (!rest.empty()) {
    return std::nullopt;
  }
  return f;
}

std::optional<std::string> flat_backup_id(std::string_view name) {
  std::size_t at = 0;
  while (at < name.size() && is_digit(name[at])) ++at;
  const std::size_t end = at + 1 + kStampShape.size();
  if (end >= name.size() || name[end] != '.') return std::nullopt;
  const std::optional<FolderName> f = parse_folder_name(name.substr(0, end));
  if (!f || f->undone) return std::nullopt;
  return std::string(name.substr(0, end));
}

std::string folder_name(std::uint64_t sequence, std::time_t now) {
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%SZ", &tm);
  std::string number = std::to_string(sequence);
  // 42 gains four zeros and becomes "000042".
  if (number.size() < kSequenceDigits) number.insert(0, kSequenceDigits - number.size(), '0');
  return number + "_" + stamp;
}

std::string backups_dir(const std::string& data_dir) { return data_dir + kBackupsFolder + "/"; }

std::string shown_dir(const std::string& data_dir) {
  const std::string d = paf::without_trailing_slashes(data_dir);
  return d.empty() ? "the current directory" : d;
}

BackupsPlace open_backups(os::FileSystem& fs, const std::string& data_dir, bool create) {
  BackupsPlace p;
  p.data = fs.open_directory(data_dir.empty() ? "." : data_dir);
  const std::uint32_t user = fs.user_id();
  os::EntryStatus e = p.data->status(kBackupsFolder);
  if (e.kind == os::EntryStatus::Kind::missing) {
    if (!create) return p;
    p.data->make_directory(kBackupsFolder, kFolderMode);
    // Root in another user's folder makes it the folder's owner's, as all
    // it will hold (give_to below), so that the owner's runs and undo
    // trust it as their own.
    const os::EntryStatus data = p.data->status();
    if (user == 0 && data.owner != user) {
      p.data->set_owner(kBackupsFolder, data.owner, data.group);
    }
    // Its name is durable before anything relies on what it will hold.
    p.data->sync();
    e = p.data->status(kBackupsFolder);
  }
  const std::string path = backups_dir(data_dir);
  if (e.kind == os::EntryStatus::Kind::symlink) {
    throw UntrustedBackups(path, untrusted_text(data_dir, "is a symbolic link",
                                                "replace it with a directory of your own"));
  }
  if (e.kind != os::EntryStatus::Kind::directory) {
    throw UntrustedBackups(path, untrusted_text(data_dir, "is not a directory", "move it away"));
  }
  p.top = p.data->open_directory(kBackupsFolder);
  e = p.top->status();  // the one opened, whatever the name holds now
  const bool owner_ok = e.owner == user || (user == 0 && e.owner == p.data->status().owner);
  if (!owner_ok) {
    throw UntrustedBackups(path,
                           untrusted_text(data_dir, "belongs to another user", "move it away"));
  }
  if ((e.mode & 022u) != 0) {
    throw UntrustedBackups(path, untrusted_text(data_dir, "is writable by others"));
  }
  p.trust = {e.owner, user == 0};
  if (user != e.owner) p.give_to.emplace(e.owner, e.group);
  return p;
}

void BackupsPlace::hand_over(os::Directory& dir, const std::string& name) const {
  if (give_to) dir.set_owner(name, give_to->first, give_to->second);
}

bool made_by_us(const os::EntryStatus& e, const Trust& trust, bool directory, unsigned mode) {
  const auto kind = directory ? os::EntryStatus::Kind::directory : os::EntryStatus::Kind::file;
  return e.kind == kind && trust(e.owner) && e.mode == mode && (directory || e.links == 1);
}

std::optional<Manifest> read_manifest(os::Directory& folder, const Trust& trust) {
  std::optional<Manifest> m = manifest_before(folder, trust);
  // The after part of a backup of an earlier version is in its manifest.
  if (!m || !m->after.empty()) return m;
  const os::EntryStatus e = folder.status(kManifestAfterName);
  if (e.kind != os::EntryStatus::Kind::missing && made_by_us(e, trust, false, kFileMode)) {
    take_after_part(read_whole(folder, kManifestAfterName), *m);
  }
  return m;
}

std::unique_ptr<os::Directory> open_backup(os::Directory& top, const BackupFolder& f) {
  if (f.flat) return std::make_unique<FlatFolder>(top, f.name);
  return top.open_directory(f.name);
}

std::string backup_path(const std::string& data_dir, const BackupFolder& f) {
  return backups_dir(data_dir) + f.name + (f.flat ? "." : "/");
}

std::string shown_backup(const std::string& path) {
  return path.ends_with('.') ? path + "*" : path;
}

namespace {

// What the files of one backup in `top` hold, as a folder's.
void read_state(os::Directory& top, BackupFolder& f, const Trust& trust) {
  auto folder = open_backup(top, f);
  f.manifest = read_manifest(*folder, trust);
  // A manifest is named only once it is written whole (through a
  // synced new file and a rename): one there that does not read
  // was damaged since, and no backup cut short.
  const char* named = manifest_name_in(*folder);
  if (named != nullptr) f.manifest_file = named;
  f.state = f.manifest         ? BackupFolder::State::complete
            : named != nullptr ? BackupFolder::State::damaged
                               : BackupFolder::State::half_made;
}

}  // namespace

std::vector<BackupFolder> backup_folders(os::Directory& top, const Trust& trust) {
  std::vector<BackupFolder> folders;
  std::map<std::string, bool> flat;  // by ID: whether marked undone
  for (std::string& name : top.list()) {
    // The files of a backup kept in quillet-backups itself; only
    // "ID.undone" may also be an earlier version's folder, undone.
    if (const std::optional<std::string> id = flat_backup_id(name)) {
      const bool mark = name.substr(id->size() + 1) == kUndoneMark;
      if (!mark || top.status(name).kind != os::EntryStatus::Kind::directory) {
        flat[*id] = flat[*id] || mark;
        continue;
      }
    }
    const std::optional<FolderName> parsed = parse_folder_name(name);
    if (!parsed) continue;
    BackupFolder f;
    f.name = std::move(name);
    f.parsed = *parsed;
    if (made_by_us(top.status(f.name), trust, true, kFolderMode)) {
      try {
        read_state(top, f, trust);
      } catch (const os::FileError& e) {
        // Replaced by a link or gone since it was looked at: not ours.
        if (e.code() != ELOOP && e.code() != ENOTDIR && e.code() != ENOENT) throw;
      }
    }
    folders.push_back(std::move(f));
  }
  for (const auto& [id, undone] : flat) {
    BackupFolder f;
    f.name = id;
    f.parsed = *parse_folder_name(id);
    f.parsed.undone = undone;
    f.flat = true;
    read_state(top, f, trust);
    folders.push_back(std::move(f));
  }
  std::sort(folders.begin(), folders.end(), [](const BackupFolder& a, const BackupFolder& b) {
    return a.parsed.sequence != b.parsed.sequence ? a.parsed.sequence < b.parsed.sequence
                                                  : a.name < b.name;
  });
  return folders;
}

std::vector<std::string> backup_folders(os::FileSystem& fs, const std::string& data_dir) {
  const BackupsPlace p = open_backups(fs, data_dir, false);
  std::vector<std::string> names;
  if (!p.top) return names;
  for (BackupFolder& f : backup_folders(*p.top, p.trust)) names.push_back(std::move(f.name));
  return names;
}

namespace {

// Every name in `folder` that is no directory, the manifest first.
void remove_files(os::Directory& folder) {
  for (const char* name : {kManifestName, kManifestAndRecordName}) folder.remove(name);
  for (const std::string& entry : folder.list()) {
    if (folder.status(entry).kind != os::EntryStatus::Kind::directory) folder.remove(entry);
  }
}

}  // namespace

void remove_backup(os::Directory& top, const BackupFolder& f) {
  if (!f.flat) {
    remove_folder(top, f.name);
    return;
  }
  FlatFolder files(top, f.name);
  remove_files(files);
}

void remove_folder(os::Directory& top, const std::string& name) {
  auto folder = top.open_directory(name);
  remove_files(*folder);
  folder.reset();
  try {
    top.remove_directory(name);
  } catch (const os::FileError& e) {
    if (e.code() != ENOTEMPTY && e.code() != EEXIST) throw;
  }
}

std::optional<Keep> parse_keep(std::string_view text) {
  if (text == "all") return Keep{0, true};
  constexpr std::size_t kMostDigits = 6;
  if (text.empty() || text.size() > kMostDigits) return std::nullopt;
  std::size_t n = 0;
  for (const char c : text) {
    if (!is_digit(c)) return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  if (n == 0) return std::nullopt;
  return Keep{n, false};
}

std::uint64_t bytes_held(os::Directory& top, const BackupFolder& f) {
  if (f.state == BackupFolder::State::foreign) return 0;
  auto folder = open_backup(top, f);
  std::uint64_t bytes = 0;
  for (const std::string& entry : folder->list()) {
    const os::EntryStatus e = folder->status(entry);
    if (e.kind == os::EntryStatus::Kind::file) bytes += e.size;
  }
  return bytes;
}

void prune(os::Directory& top, const Trust& trust, const std::string& own, Keep keep) {
  std::vector<BackupFolder> complete;
  for (const BackupFolder& f : backup_folders(top, trust)) {
    if (f.name == own) continue;
    if (f.state == BackupFolder::State::half_made) remove_backup(top, f);
    if (f.state == BackupFolder::State::complete) complete.push_back(f);
  }
  if (keep.all) return;
  // The run's own is one of those kept.
  for (std::size_t i = 0; i + keep.count < complete.size() + 1; ++i) {
    remove_backup(top, complete[i]);
  }
}

}  // namespace quillet::backup

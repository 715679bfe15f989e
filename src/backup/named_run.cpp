/*
 * Finds the backup a user names, by number or by folder name, and decides what can be said of its
 * run from the folder's state, its run record and the records of later backups. An undo is known
 * only by its run description, so the functions that compose that text and the one that parses it
 * must change together. The checks in find_named_run run in order, and the first that applies
 * settles the outcome.
 */
#include "backup/named_run.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "backup/backup_folders.h"

namespace quillet::backup {
namespace {

constexpr std::string_view kUndoResumed = ", resumed for ";

// Digits only, with leading zeros allowed: "42" and "000042" both give 42. A number too large for
// 64 bits gives nothing, and the text is then compared as a folder name.
std::optional<std::uint64_t> sequence_of(std::string_view id) {
  std::uint64_t n = 0;
  if (id.empty() || !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), n);
  if (ec != std::errc{} || end != id.data() + id.size()) return std::nullopt;
  return n;
}

bool named(const BackupFolder& f, std::string_view id) {
  if (const std::optional<std::uint64_t> n = sequence_of(id)) return f.parsed.sequence == *n;
  return f.name == id;
}

std::optional<FoundRunRecord> record_in(os::FileSystem& fs, const BackupsPlace& place,
                                        const std::string& data_dir, const BackupFolder& f) {
  auto folder = open_backup(*place.top, f);
  const char* record = record_name_in(*folder);
  return read_run_record_in(*folder, record, backup_path(data_dir, f) + record, fs.user_id());
}

}  // namespace

std::string undo_run_description(const std::string& folder, const std::string& run) {
  return std::string(kUndoRunPrefix) + folder + ": " + run;
}

std::string resumed_undo_description(const std::string& folder, const std::string& run,
                                     std::size_t left) {
  return std::string(kUndoRunPrefix) + folder + std::string(kUndoResumed) + std::to_string(left) +
         (left == 1 ? " individual: " : " individuals: ") + run;
}

std::optional<UndoOfRun> undo_of_run(std::string_view d) {
  if (!d.starts_with(kUndoRunPrefix)) return std::nullopt;
  d.remove_prefix(kUndoRunPrefix.size());
  // A folder's name holds neither a comma nor a colon.
  const std::size_t end = d.find_first_of(",:");
  // The folder part must parse as a backup's name, so a description that merely begins with the
  // same prefix is not taken for an undo.
  if (end == std::string_view::npos || !parse_folder_name(d.substr(0, end))) return std::nullopt;
  UndoOfRun u{std::string(d.substr(0, end)), {}, false};
  d.remove_prefix(end);
  if (d.starts_with(kUndoResumed)) {
    // Skips the count, which is not read: ", resumed for 3 individuals: add X" becomes ": add X",
    // the form a plain undo has at this point, and the run is "add X".
    const std::size_t colon = d.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    u.resumed = true;
    d.remove_prefix(colon);
  }
  if (!d.starts_with(": ")) return std::nullopt;
  u.run = std::string(d.substr(2));
  return u;
}

std::optional<std::string> undone_folder(std::string_view run) {
  std::optional<UndoOfRun> u = undo_of_run(run);
  if (!u) return std::nullopt;
  return std::move(u->folder);
}

NamedRun find_named_run(os::FileSystem& fs, const std::string& data_dir, std::string_view id) {
  NamedRun r;
  if (fs.find(data_dir + kBackupsFolder).kind != os::Found::Kind::file) return r;
  const BackupsPlace place = open_backups(fs, data_dir, false);
  if (!place.top) return r;
  const std::vector<BackupFolder> folders = backup_folders(*place.top, place.trust);
  const auto it = std::find_if(folders.begin(), folders.end(),
                               [&](const BackupFolder& f) { return named(f, id); });
  // A foreign folder is answered like one that does not exist, before its name is put in the
  // result.
  if (it == folders.end() || it->state == BackupFolder::State::foreign) return r;
  r.folder = it->name;
  using Outcome = NamedRun::Outcome;
  // This comes before any record is read, so a backup marked undone gets this answer whatever its
  // record holds.
  if (it->parsed.undone) {
    r.outcome = Outcome::undone;
    return r;
  }
  if (it->state == BackupFolder::State::half_made) {
    r.outcome = Outcome::half_made;
    return r;
  }
  r.record = record_in(fs, place, data_dir, *it);
  if (!r.record || !r.record->record) {
    r.outcome = Outcome::no_record;
    return r;
  }
  if (undone_folder(r.record->record->run)) {
    r.outcome = Outcome::an_undo;
    return r;
  }
  if (r.record->record->end == RunEnd::open) {
    r.outcome = Outcome::cut_short;
    return r;
  }
  // An undo of its lines is a later run, and it outlives the run's own
  // folder: backups are pruned oldest first.
  for (auto later = it + 1; later != folders.end(); ++later) {
    // An undo that was itself undone does not count, and an incomplete backup is passed over
    // without reading its record. Starting at it + 1 relies on the list being in order of age.
    if (later->parsed.undone || later->state != BackupFolder::State::complete) continue;
    const std::optional<FoundRunRecord> other = record_in(fs, place, data_dir, *later);
    // For a run that is no undo, undone_folder gives nothing, which never equals a name. Plain and
    // resumed undos both give the folder, so either kind matches.
    if (other && other->record && undone_folder(other->record->run) == it->name) {
      r.outcome = Outcome::taken_out;
      r.by = later->name;
      return r;
    }
  }
  r.outcome = Outcome::found;
  return r;
}

}  // namespace quillet::backup

#include "backup/undo.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "backup/backup_folders.h"
#include "backup/backup_proof.h"
#include "backup/database_backup.h"
#include "backup/file_copy.h"
#include "backup/record/run_record.h"
#include "backup/record/run_record_file.h"
#include "backup/record/run_record_reader.h"
#include "backup/resume/internal/stop_check.h"
#include "os/file_error.h"

namespace quillet::backup {
namespace {

using Outcome = UndoReport::Outcome;

bool has_journal(os::Directory& top, const BackupFolder& f) {
  if (f.state == BackupFolder::State::foreign) return false;
  auto folder = open_backup(top, f);
  return folder->status(kUndoJournal).kind != os::EntryStatus::Kind::missing;
}

// The folder to undo: the one whose undo was cut short, else the newest
// complete one not yet undone. Half-made folders belong to backups cut
// short before their run wrote anything.
const BackupFolder* choose(os::Directory& top, const std::vector<BackupFolder>& folders,
                           bool& cut_short) {
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    if (has_journal(top, *it)) {
      cut_short = true;
      return &*it;
    }
  }
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    if (!it->parsed.undone && it->state == BackupFolder::State::complete) return &*it;
  }
  return nullptr;
}

// Every copy must be this program's and give back what the manifest says
// before anything is put back.
bool copies_sound(os::Directory& folder, const Trust& trust, UndoReport& r) {
  BackupProof proof = prove_copies(folder, trust, r.manifest);
  if (proof.verdict == BackupProof::Verdict::sound) return true;
  r.outcome =
      proof.verdict == BackupProof::Verdict::damaged ? Outcome::damaged : Outcome::untrusted;
  r.files = std::move(proof.files);
  return false;
}

struct Target {
  std::string name;  // in the backup
  std::string path;  // in the database
  bool needed = false;
};

// Whether the run that made the backup in `folder` (`path`, ending in
// '/') and recorded no end changed the files only as its record says
// (stop_check.h). The record must be one this program made; one whose
// start did not survive was cut short before any note was written, which
// is as no record at all.
bool stop_explains(os::FileSystem& fs, os::Directory& folder, const std::string& path,
                   const Trust& trust, const std::vector<Target>& steps) {
  BackedUpPair files;
  for (const Target& t : steps) {
    const bool indiv = os::same_file_name(t.name, kBackedUpFiles[0]);
    (indiv ? files.indiv_copy : files.notes_copy) = path + t.name;
    (indiv ? files.indiv : files.notes) = t.path;
  }
  if (files.indiv.empty() || files.notes.empty()) return false;
  const char* record = record_name_in(folder);
  const os::EntryStatus status = folder.status(record);
  if (status.kind == os::EntryStatus::Kind::missing) {
    return !unexplained_change(fs, files, static_cast<const RecordedRun*>(nullptr));
  }
  if (!made_by_us(status, trust, false, kFileMode)) return false;
  // Read a part at a time from the file opened here, never all at once.
  auto file = folder.open(record, os::OpenMode::read_only);
  std::optional<RunOutline> outline;
  try {
    outline = read_run_outline(*file);
  } catch (const DamagedRunRecord&) {
    return false;  // a record that lost parts accounts for nothing
  }
  if (!outline) return !unexplained_change(fs, files, static_cast<const RecordedRun*>(nullptr));
  const GroupsInFile groups(*file, *outline);
  const RecordedRun run{groups, outline->rins, outline->end, outline->stopped_at};
  const bool explained = !unexplained_change(fs, files, &run);
  file->close();
  return explained;
}

// Each file must be as the run left it (to be put back) or already as the
// backup holds it; INDIV2.DAT comes first. A run that recorded no end is
// let through when its record accounts for every change.
std::vector<Target> targets(os::FileSystem& fs, const std::string& data_dir, UndoReport& r,
                            bool cut_short, os::Directory& folder, const Trust& trust) {
  const Manifest& m = r.manifest;
  std::vector<Target> out;
  for (const char* wanted : kBackedUpFiles) {
    for (const auto& [name, before] : m.before) {
      if (!os::same_file_name(name, wanted)) continue;
      Target t{name, database_file(fs, data_dir, wanted), true};
      if (!cut_short) {
        const FileState now = measure(fs, t.path);
        const auto after = m.after.find(name);
        const bool as_left = after != m.after.end() && now == after->second;
        if (!as_left && !(now == before)) r.files.push_back(name);
        t.needed = as_left && !(now == before);
      }
      out.push_back(std::move(t));
    }
  }
  if (!r.files.empty() && m.after.empty() && stop_explains(fs, folder, r.folder, trust, out)) {
    r.files.clear();
    for (Target& t : out) t.needed = !(measure(fs, t.path) == m.before.at(t.name));
  }
  if (!r.files.empty()) r.outcome = m.after.empty() ? Outcome::unfinished : Outcome::changed;
  return out;
}

// Writes the copy's bytes into the database file through its name (and a
// link it may be), and proves they arrived.
void put_back(os::FileSystem& fs, os::Directory& folder, const Target& t,
              const FileState& expected) {
  auto copy = folder.open(t.name, os::OpenMode::read_only);
  auto live = fs.open(t.path, os::OpenMode::read_write);
  if (!(overwrite(*copy, *live) == expected)) {
    throw os::FileError(os::FileOp::write, t.path, EIO, "the backup changed while it was copied");
  }
  copy->close();
  live->close();
  if (!(measure(fs, t.path) == expected)) {
    throw os::FileError(os::FileOp::write, t.path, EIO, "the file does not read back as written");
  }
}

}  // namespace

UndoReport undo_latest(os::FileSystem& fs, const std::string& data_dir) {
  UndoReport r;
  const BackupsPlace place = open_backups(fs, data_dir, false);
  if (!place.top) return r;
  os::Directory& top = *place.top;
  const std::vector<BackupFolder> folders = backup_folders(top, place.trust);
  bool cut_short = false;
  const BackupFolder* chosen = choose(top, folders, cut_short);
  if (chosen == nullptr) return r;
  r.folder = backup_path(data_dir, *chosen);
  r.cut_short = cut_short;
  if (!chosen->manifest) {
    r.outcome = Outcome::untrusted;
    r.files.push_back(kManifestName);
    return r;
  }
  r.manifest = *chosen->manifest;
  auto folder = open_backup(top, *chosen);
  // A journal lets the undo go on without the after part: only one this
  // program made may (another user's, or a link, is never taken for one).
  if (cut_short && !made_by_us(folder->status(kUndoJournal), place.trust, false, kFileMode)) {
    r.outcome = Outcome::untrusted;
    r.files.push_back(kUndoJournal);
    return r;
  }
  if (!copies_sound(*folder, place.trust, r)) return r;
  const std::vector<Target> steps = targets(fs, data_dir, r, cut_short, *folder, place.trust);
  if (!r.files.empty()) return r;

  // From here on the undo is under way until the journal is gone.
  if (!cut_short) {
    write_new_file(*folder, kUndoJournal,
                   "quillet undo under way: run quillet undo on this database again\n", kFileMode,
                   false);
    place.hand_over(*folder, kUndoJournal);
    folder->sync();
  }
  for (const Target& t : steps) {
    if (!t.needed) continue;
    put_back(fs, *folder, t, r.manifest.before.at(t.name));
    r.files.push_back(t.name);
  }
  BackupFolder done = *chosen;
  if (!chosen->parsed.undone && chosen->flat) {
    // Its files stay where they are; a mark says that it was undone.
    write_new_file(*folder, kUndoneMark, "", kFileMode, false);
    place.hand_over(*folder, kUndoneMark);
    folder->sync();
  } else if (!chosen->parsed.undone) {
    done.name += kUndoneSuffix;
    folder.reset();
    top.rename(chosen->name, done.name);
    top.sync();
    folder = top.open_directory(done.name);
  }
  folder->remove(kUndoJournal);
  folder->sync();
  r.folder = backup_path(data_dir, done);
  r.outcome = Outcome::restored;
  return r;
}

std::string undo_cut_short(os::FileSystem& fs, const std::string& data_dir,
                           const std::string& shown) {
  // Most databases have no backups: one look tells.
  const os::Found found = fs.find(data_dir + kBackupsFolder);
  const auto exact = [&](const std::string& path) { return path.ends_with(kBackupsFolder); };
  if (found.kind != os::Found::Kind::file ||
      (!exact(found.path) && std::none_of(found.others.begin(), found.others.end(), exact))) {
    return {};
  }
  const BackupsPlace place = open_backups(fs, data_dir, false);
  if (!place.top) return {};
  for (const BackupFolder& f : backup_folders(*place.top, place.trust)) {
    if (has_journal(*place.top, f)) {
      return "an undo of " + shown + " was cut short: run quillet undo " + shown + " again";
    }
  }
  return {};
}

std::string write_refusal(os::FileSystem& fs, const std::string& data_dir,
                          const std::string& shown) {
  for (const char* name : kBackedUpFiles) {
    const os::Found found = fs.find(data_dir + name);
    if (found.kind == os::Found::Kind::file && !found.others.empty()) {
      return case_clash_text(data_dir, found);
    }
  }
  return undo_cut_short(fs, data_dir, shown);
}

}  // namespace quillet::backup

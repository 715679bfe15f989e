#include "backup/record/run_record_file.h"

#include <cerrno>
#include <span>
#include <vector>

#include "backup/database_backup.h"
#include "backup/file_copy.h"
#include "backup/record/run_record_reader.h"
#include "os/file_error.h"

namespace quillet::backup {
namespace {

// What a start of own texts holds back before writing it.
constexpr std::size_t kStartWriteBytes = 64 * 1024;

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// Root writing a record into another user's folder gives it to that user,
// whose own resume and undo must read it.
void give_to_folder_owner(os::FileSystem& fs, const std::string& path) {
  if (fs.user_id() != 0) return;
  auto dir = fs.open_directory(directory_of(path));
  const os::EntryStatus folder = dir->status();
  if (folder.owner != 0) {
    dir->set_owner(path.substr(path.find_last_of('/') + 1), folder.owner, folder.group);
  }
}

// What makes the record `e` in a folder owned by `folder_owner` one this
// program did not write, empty when nothing does: a link, no regular file,
// a file with other names, of a user other than the one running (or root;
// as root, the folder's owner), or writable by others.
std::string record_refusal(const os::EntryStatus& e, std::uint32_t user,
                           std::uint32_t folder_owner) {
  if (e.kind == os::EntryStatus::Kind::symlink) return "is a symbolic link";
  if (e.kind != os::EntryStatus::Kind::file) return "is not a regular file";
  if (e.links != 1) return "has other names (hard links)";
  if (e.owner != user && e.owner != 0 && !(user == 0 && e.owner == folder_owner)) {
    return "belongs to another user";
  }
  if ((e.mode & 022u) != 0) return "is writable by others";
  return {};
}

// The record `name` in `dir`, shown as `path`, opened at the directory's
// descriptor and never through a link, and only when it is this
// program's: a record another user could have planted is refused, never
// acted on. Nothing when there is none.
std::optional<FoundRunRecord> read_record(os::Directory& dir, const char* name,
                                          const std::string& path, std::uint32_t user) {
  const os::EntryStatus e = dir.status(name);
  if (e.kind == os::EntryStatus::Kind::missing) return std::nullopt;
  const std::string wrong = record_refusal(e, user, dir.status().owner);
  if (!wrong.empty()) {
    throw UntrustedBackups(
        path, path + " " + wrong + ": it is no run record of this program's, and is not read");
  }
  std::shared_ptr<os::File> file = dir.open(name, os::OpenMode::read_only);
  std::optional<RunOutline> record = read_run_outline(*file);
  return FoundRunRecord{path, std::move(record), std::move(file)};
}

// A record is only ever named once its start is synced whole (its new
// file is synced before the rename gives it its name), so a start that
// does not read under that name was damaged since: no run is told from
// it, and the run before it is not taken for the latest.
FoundRunRecord whole_start(FoundRunRecord found) {
  if (!found.record) throw DamagedRunRecord(found.path, "its start does not read whole");
  return found;
}

}  // namespace

std::optional<FoundRunRecord> read_run_record_in(os::Directory& dir, const char* name,
                                                 const std::string& path, std::uint32_t user) {
  return read_record(dir, name, path, user);
}

const char* record_name_in(os::Directory& folder) {
  return folder.status(kManifestAndRecordName).kind != os::EntryStatus::Kind::missing
             ? kManifestAndRecordName
             : kRunRecordName;
}

std::string run_record_path(const std::string& data_dir, const std::string& backup_folder) {
  if (backup_folder.empty()) return data_dir + kLooseRunRecordName;
  return backup_folder + kRunRecordName;
}

std::optional<FoundRunRecord> latest_run_record(os::FileSystem& fs, const std::string& data_dir) {
  const std::uint32_t user = fs.user_id();
  {
    auto dir = fs.open_directory(data_dir.empty() ? "." : data_dir);
    if (auto loose = read_record(*dir, kLooseRunRecordName, run_record_path(data_dir, ""), user)) {
      return whole_start(std::move(*loose));
    }
  }
  // Most databases have no backups: one look tells.
  if (fs.find(data_dir + kBackupsFolder).kind != os::Found::Kind::file) return std::nullopt;
  const BackupsPlace place = open_backups(fs, data_dir, false);
  if (!place.top) return std::nullopt;
  const std::vector<BackupFolder> folders = backup_folders(*place.top, place.trust);
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    // Only a folder of this program's with its trusted manifest holds a
    // run's record: one that is a link, or half made, or someone else's
    // is no backup of this database.
    if (!it->parsed.undone && it->state == BackupFolder::State::damaged) {
      // Its run may be the latest, and cut short: no earlier one is.
      const std::string path = backup_path(data_dir, *it);
      throw UntrustedBackups(path, shown_backup(path) + " holds a " + it->manifest_file +
                                       " that is damaged or not this program's, so the run "
                                       "there is not known");
    }
    if (it->parsed.undone || it->state != BackupFolder::State::complete) continue;
    auto folder = open_backup(*place.top, *it);
    // A backup without a record is of a run that wrote no notes, only
    // what the note file check clears: the run before it is still the one
    // to resume.
    const char* name = record_name_in(*folder);
    std::optional<FoundRunRecord> found =
        read_record(*folder, name, backup_path(data_dir, *it) + name, user);
    if (found) return whole_start(std::move(*found));
  }
  return std::nullopt;
}

bool cut_short(const std::optional<FoundRunRecord>& found) {
  return found && found->record && found->record->end != RunEnd::finished;
}

RunRecordWriter RunRecordWriter::create_with(os::FileSystem& fs, const std::string& data_dir,
                                             const std::string& path, RecordName name,
                                             const std::string& heading,
                                             const std::function<void(RunRecordWriter&)>& fill) {
  const std::string loose = run_record_path(data_dir, "");
  if (path != loose && fs.find(loose).kind == os::Found::Kind::file) {
    fs.remove(loose);
    fs.sync_directory(directory_of(loose));
  }
  // The new record is durable before it takes the place of an earlier
  // one at `path` in one rename: a stop before that leaves the earlier
  // run's record, which may still have to be resumed, as it was.
  const std::string fresh = path + ".new";
  fs.remove(fresh);  // left by a run that was stopped while writing it
  std::uint64_t length = 0;
  std::uint32_t groups = 0;
  {
    auto file = fs.open(fresh, os::OpenMode::create_new);
    file->set_permissions(0600);
    give_to_folder_owner(fs, fresh);
    RunRecordWriter w(std::move(file), fresh, 0);
    try {
      w.append(heading, false);
      fill(w);
      w.file_->sync();
      w.file_->close();
    } catch (const os::FileError&) {
      // Nothing relies on a record that never took its place: it goes
      // when it can (else the next run removes it).
      w.close();
      try {
        fs.remove(fresh);
      } catch (const os::FileError&) {
      }
      throw;
    }
    length = w.length_;
    groups = w.groups_;
  }
  fs.rename(fresh, path);
  if (name == RecordName::synced) fs.sync_directory(directory_of(path));
  RunOutline written;
  written.whole_bytes = length;
  written.numbered = true;
  written.group_at.assign(groups, 0);
  return reopen(fs, path, written);
}

RunRecordWriter RunRecordWriter::create(os::FileSystem& fs, const std::string& data_dir,
                                        const std::string& path, const RunStart& s,
                                        const RecordedGroup* first, RecordName name,
                                        const std::string& heading) {
  return create_with(fs, data_dir, path, name, heading, [&](RunRecordWriter& w) {
    w.append(format_start(s) + (first ? format_group(*first, 1) : std::string()), false);
    w.groups_ = first ? 1 : 0;
  });
}

RunRecordWriter RunRecordWriter::create_own(os::FileSystem& fs, const std::string& data_dir,
                                            const std::string& path, const std::string& run,
                                            const std::vector<std::uint32_t>& rins,
                                            const std::function<void(const EachText&)>& texts,
                                            const RecordedGroup* first, RunOutline* outline,
                                            RecordName name, const std::string& heading) {
  return create_with(fs, data_dir, path, name, heading, [&](RunRecordWriter& w) {
    // The new texts go out as they are read, a few at a time, so that
    // no more than a write's worth is held.
    const std::uint64_t start_at = w.length_;
    OwnTextsStart start(run);
    texts([&](const RecordedText& t) {
      start.add(t);
      // Small texts go out many at a time, not in a write each.
      if (start.pending_bytes() >= kStartWriteBytes) w.append(start.take(), false);
    });
    w.append(start.finish(rins) + (first ? format_group(*first, 1) : std::string()), false);
    w.groups_ = first ? 1 : 0;
    if (outline) {
      outline->run = run;
      outline->rins = rins;
      outline->text_of = start.text_of();
      outline->text_at.clear();
      for (const std::uint64_t at : start.text_at()) outline->text_at.push_back(start_at + at);
    }
  });
}

RunRecordWriter RunRecordWriter::reopen(os::FileSystem& fs, const std::string& path,
                                        const RunOutline& outline) {
  auto file = fs.open(path, os::OpenMode::read_write);
  // What a crash left after the last whole part goes, so that a part
  // appended now is read.
  if (file->length() > outline.whole_bytes) file->truncate(outline.whole_bytes);
  RunRecordWriter w(std::move(file), path, outline.whole_bytes);
  w.groups_ = static_cast<std::uint32_t>(outline.groups());
  // A record of an older version goes on as it began: a reader takes
  // parts numbered all or none.
  w.numbered_ = outline.numbered || outline.groups() == 0;
  return w;
}

RunRecordWriter RunRecordWriter::reopen(os::FileSystem& fs, const std::string& path,
                                        std::size_t whole_bytes) {
  std::optional<RunOutline> outline;
  {
    auto file = fs.open(path, os::OpenMode::read_only);
    outline = read_run_outline(*file);
    file->close();
  }
  if (!outline || outline->whole_bytes != whole_bytes) {
    throw os::FileError(os::FileOp::read, path, EIO, "the run record changed while it was read");
  }
  return reopen(fs, path, *outline);
}

void RunRecordWriter::add_group(const RecordedGroup& g) {
  append(format_group(g, numbered_ ? groups_ + 1 : 0));
  groups_ += 1;
}

void RunRecordWriter::end(RunEnd how, std::uint32_t stopped_at) {
  append(numbered_ ? format_end(how, stopped_at, groups_) : format_end(how, stopped_at), false);
}

void RunRecordWriter::close() {
  if (!file_) return;
  auto file = std::move(file_);
  try {
    file->close();
  } catch (const os::FileError&) {
  }
}

void RunRecordWriter::append(const std::string& part, bool sync) {
  if (part.empty() && !sync) return;
  file_->write_at(length_,
                  std::span(reinterpret_cast<const std::uint8_t*>(part.data()), part.size()));
  if (sync) file_->sync();
  length_ += part.size();
}

}  // namespace quillet::backup

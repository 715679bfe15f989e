/*
 * Lists the runs from two places: the record in the data directory, then the backup folders,
 * walked from the back of their list to the front. Both go through one helper that turns an
 * UntrustedBackups from the record reader into a message on that run, so one refused record does
 * not end the listing. Foreign and damaged folders become messages in `refused` instead of runs.
 * The digest function stands apart: it streams one recorded text through SHA-256.
 */
#include "backup/run_history.h"

#include <array>

#include "backup/backup_folders.h"
#include "backup/record/run_record_reader.h"
#include "backup/sha256.h"

namespace quillet::backup {
namespace {

// The record in a folder; a record someone else could have planted is
// kept as a refusal and the run shown without it.
void read_record_of(LoggedRun& run, os::Directory& dir, const char* name, const std::string& path,
                    std::uint32_t user) {
  try {
    // An exception of another type, such as a failed read, is not caught here and ends the whole
    // listing.
    run.record = read_run_record_in(dir, name, path, user);
  } catch (const UntrustedBackups& e) {
    run.refused = e.message();
  }
}

}  // namespace

RunHistory run_history(os::FileSystem& fs, const std::string& data_dir) {
  RunHistory h;
  const std::uint32_t user = fs.user_id();
  {
    auto dir = fs.open_directory(data_dir.empty() ? "." : data_dir);
    LoggedRun loose;
    read_record_of(loose, *dir, kLooseRunRecordName, run_record_path(data_dir, ""), user);
    // A refused record still makes a run, so that its reason is shown; with neither record nor
    // refusal there is nothing to list.
    if (loose.record || !loose.refused.empty()) h.runs.push_back(std::move(loose));
  }
  if (fs.find(data_dir + kBackupsFolder).kind != os::Found::Kind::file) return h;
  const BackupsPlace place = open_backups(fs, data_dir, false);
  if (!place.top) return h;
  const std::vector<BackupFolder> folders = backup_folders(*place.top, place.trust);
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    const std::string path = backup_path(data_dir, *it);
    if (it->state == BackupFolder::State::foreign) {
      h.refused.push_back(shown_backup(path) +
                          " is not a backup this program made, and is not read");
      continue;
    }
    if (it->state == BackupFolder::State::damaged) {
      h.refused.push_back(shown_backup(path) + " holds a " + it->manifest_file +
                          " that is damaged or not this program's: the backup is kept, and not "
                          "read");
      continue;
    }
    // A half-made folder is of a run stopped before it wrote anything.
    if (it->state != BackupFolder::State::complete) continue;
    LoggedRun run;
    run.folder = it->name;
    run.shown = shown_backup(path);
    run.sequence = it->parsed.sequence;
    run.undone = it->parsed.undone;
    run.manifest = it->manifest;
    auto folder = open_backup(*place.top, *it);
    const char* record = record_name_in(*folder);
    read_record_of(run, *folder, record, path + record, user);
    h.runs.push_back(std::move(run));
  }
  return h;
}

std::string recorded_text_digest(os::File& record, std::uint64_t text_at) {
  RecordedTextBytes bytes(record, text_at);
  Sha256 sum;
  std::array<std::uint8_t, 64 * 1024> buf{};
  for (std::uint64_t at = 0; at < bytes.length();) {
    const std::size_t n = bytes.read_at(at, buf);
    // Without this stop a read that gives nothing would leave `at` where it is and the loop would
    // never end.
    if (n == 0) break;
    sum.update(std::span(buf.data(), n));
    at += n;
  }
  return to_hex(sum.finish());
}

}  // namespace quillet::backup

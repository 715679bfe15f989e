#include "run/run_backups.h"

#include "backup/record/run_record_file.h"
#include "backup/undo.h"
#include "os/file_error.h"
#include "paf/dos_path.h"
#include "unicode/printable.h"

namespace quillet::run {

RunBackups::RunBackups(os::FileSystem& fs, std::string run, bool enabled,
                       std::function<std::time_t()> clock)
    : fs_(fs), run_(std::move(run)), enabled_(enabled), clock_(std::move(clock)) {}

RunBackups::~RunBackups() { run_ended(); }

namespace {

// The data directory as typed, as a host path ending in '/' (or empty).
std::string host_dir(const std::string& data_dir) {
  std::string dir = paf::host_path(data_dir);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// A backup that could not be made, as the run tells it: the reason and
// what it means for the run, in one text (the screens show the reason
// after the file's name).
os::FileError no_backup(const os::FileError& e) {
  return {e.op(), paf::without_trailing_slashes(e.path()), 0,
          e.reason() + "; no backup could be made, so nothing was written"};
}

}  // namespace

void RunBackups::before_write(const std::string& data_dir) {
  guard(data_dir, backup::RunBackup::Durable::now);
}

void RunBackups::before_commit_write(const std::string& data_dir) {
  // Until the run's record has its start, the backup can wait for it: the
  // record goes into the backup's folder, and one sync of the folder
  // makes the names of both durable (before_commit).
  const bool first_record = !recorder_ || !recorder_->recorded();
  guard(data_dir, first_record ? backup::RunBackup::Durable::at_make_durable
                               : backup::RunBackup::Durable::now);
}

void RunBackups::guard(const std::string& data_dir, backup::RunBackup::Durable durable) {
  // Once a run has its backup, or, without backups, once it has been let
  // write this database, nothing more is asked before its writes.
  data_dir_ = host_dir(data_dir);
  if (current_) {
    if (durable == backup::RunBackup::Durable::now) make_durable();
    return;
  }
  if (!enabled_ && checked_ == data_dir) return;
  const std::string dir = data_dir_;
  // Whatever the backups: an undo of the database cut short, or a data
  // file under two names, stops every run before its first write.
  const std::string shown = paf::without_trailing_slashes(dir);
  const std::string why =
      backup::write_refusal(fs_, dir, unicode::shell_path(shown.empty() ? "." : shown));
  if (!why.empty()) {
    throw os::FileError(os::FileOp::write, dir + backup::kBackedUpFiles[0], 0,
                        why + "; nothing was written");
  }
  checked_ = data_dir;
  if (!enabled_) return;
  try {
    current_ = backup::RunBackup::make(fs_, dir, run_, clock_(), durable, keep_);
  } catch (const os::FileError& e) {
    throw no_backup(e);
  }
  if (current_->durable()) last_folder_ = backup::shown_backup(current_->folder());
}

// The backup, once its folder holds the record's start too, is durable
// with one sync of the folder. One that cannot be made durable is no
// backup: the run writes nothing, and it is not named.
void RunBackups::make_durable() {
  if (!current_ || current_->durable()) return;
  try {
    current_->make_durable();
  } catch (const os::FileError& e) {
    current_.reset();
    throw no_backup(e);
  }
  last_folder_ = backup::shown_backup(current_->folder());
}

bool RunBackups::wants_text() const {
  return !own_texts_ && (!recorder_ || recorder_->wants_text());
}

void RunBackups::take_text(std::vector<std::string> lines, bool past_limit) {
  start_recorder();
  recorder_->take_text(std::move(lines), past_limit);
}

void RunBackups::before_commit(const notes::PlannedTurn& now,
                               std::span<const notes::PlannedTurn> ahead,
                               const std::function<std::vector<notes::Rin>()>& run) {
  start_recorder();
  recorder_->before_commit(now, ahead, run);
  recorded_ = true;
  make_durable();
}

// The run's record, in its backup folder (beside the database without
// one), made with the run's first commit.
void RunBackups::start_recorder() {
  if (recorder_) return;
  recorded_ = false;
  recorder_.emplace(
      fs_,
      [this] {
        // In a backup folder not yet durable, the backup's sync of the
        // folder makes the record's name durable too, and the record's
        // own sync the manifest that heads it.
        if (current_ && !current_->durable()) {
          return RunRecorder::Place{data_dir_, current_->folder() + backup::kManifestAndRecordName,
                                    backup::RecordName::synced_by_caller,
                                    current_->record_heading()};
        }
        return RunRecorder::Place{
            data_dir_,
            backup::run_record_path(data_dir_, current_ ? current_->folder() : ""),
            backup::RecordName::synced,
            {}};
      },
      run_);
  if (own_texts_) recorder_->take_own_texts(own_texts_, made_);
}

// What a failure to record a run's end means for the user: said in the
// same words on the screens and by quillet add.
std::string RunBackups::told_failure(const std::string& record, const std::string& manifest,
                                     bool complete, const std::string& folder) const {
  std::string told = record;
  if (!manifest.empty()) told += (told.empty() ? "" : "; ") + manifest;
  if (complete) told += "; the text was added to the notes all the same";
  if (folder.empty()) return told;
  const std::string dir = paf::without_trailing_slashes(data_dir_);
  const std::string undo = "quillet undo " + unicode::shell_path(dir.empty() ? "." : dir);
  if (manifest.empty()) {
    // The manifest knows how the run left the files: undo works as after
    // any run.
    return told + "; " + undo + " can put back the files as they were before this run, from " +
           folder;
  }
  // Without the manifest's after part, undo takes the backup only as
  // after a killed run: when the files differ from it in nothing but what
  // the run's record says it wrote.
  return told + "; " + undo +
         " can put back the files as they were before this run only while nothing but this "
         "run has changed them";
}

void RunBackups::run_ended() {
  checked_.reset();
  if (!recorder_ && !current_) return;
  // Every individual done, and at least one commit made (its record):
  // the text is in.
  const bool added = complete_ && recorder_;
  std::string record;
  if (recorder_) {
    // Once only, as the manifest below.
    RunRecorder ending = std::move(*recorder_);
    recorder_.reset();
    if (complete_) record = ending.finished();
    complete_ = false;
  }
  std::string manifest;
  std::string folder;
  if (current_) {
    // Once only, whatever happens: a run's end must never fail twice.
    backup::RunBackup ending = std::move(*current_);
    current_.reset();
    bool kept = true;
    if (!ending.durable()) {
      // Made for a commit whose record could not be written, so nothing
      // was written after it: one that cannot be made durable now is no
      // loss, and goes.
      try {
        ending.make_durable();
        last_folder_ = backup::shown_backup(ending.folder());
      } catch (const os::FileError&) {
        kept = false;
      }
    }
    if (kept) {
      folder = backup::shown_backup(ending.folder());
      try {
        ending.finish(fs_, clock_());
      } catch (const os::FileError& e) {
        manifest = std::string("could not record how the run left the files in ") + folder + ": " +
                   e.what();
      }
    }
  }
  ended_failure_.clear();
  if (record.empty() && manifest.empty()) return;
  ended_failure_ = told_failure(record, manifest, added, folder);
  failure_ = ended_failure_;
}

std::string RunBackups::resume_command(const std::string& data_dir) {
  try {
    if (!backup::cut_short(backup::latest_run_record(fs_, host_dir(data_dir)))) return {};
  } catch (const os::FileError&) {
    return {};
  }
  return "quillet resume " + unicode::shell_path(data_dir.empty() ? "." : data_dir);
}

}  // namespace quillet::run

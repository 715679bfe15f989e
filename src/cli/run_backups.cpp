#include "cli/run_backups.h"

#include "backup/run_record_file.h"
#include "backup/undo.h"
#include "paf/dos_path.h"
#include "paf/file_error.h"
#include "unicode/printable.h"

namespace quillet::cli {

RunBackups::RunBackups(paf::FileSystem& fs, std::string run, bool enabled,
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

}  // namespace

void RunBackups::before_write(const std::string& data_dir) {
  // Once a run has its backup, or, without backups, once it has been let
  // write this database, nothing more is asked before its writes.
  data_dir_ = host_dir(data_dir);
  if (current_ || (!enabled_ && checked_ == data_dir)) return;
  const std::string dir = data_dir_;
  // Whatever the backups: an undo of the database cut short, or a data
  // file under two names, stops every run before its first write.
  std::string shown = dir;
  while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  const std::string why =
      backup::write_refusal(fs_, dir, unicode::shell_path(shown.empty() ? "." : shown));
  if (!why.empty()) {
    throw paf::FileError(paf::FileOp::write, dir + backup::kBackedUpFiles[0], 0,
                         why + "; nothing was written");
  }
  checked_ = data_dir;
  if (!enabled_) return;
  try {
    current_ = backup::RunBackup::make(fs_, dir, run_, clock_());
  } catch (const paf::FileError& e) {
    // The reason and what it means for the run, in one text: the screens
    // show the reason after the file's name.
    std::string path = e.path();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    throw paf::FileError(e.op(), path, 0,
                         e.reason() + "; no backup could be made, so nothing was written");
  }
  last_folder_ = current_->folder();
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
}

// The run's record, in its backup folder (beside the database without
// one), made with the run's first commit.
void RunBackups::start_recorder() {
  if (recorder_) return;
  recorded_ = false;
  recorder_.emplace(
      fs_,
      [this] {
        return RunRecorder::Place{
            data_dir_, backup::run_record_path(data_dir_, current_ ? current_->folder() : "")};
      },
      run_);
  if (own_texts_) recorder_->take_own_texts(own_texts_, made_);
}

void RunBackups::run_ended() {
  if (recorder_) {
    // Once only, as the manifest below.
    RunRecorder ending = std::move(*recorder_);
    recorder_.reset();
    const std::string failure = complete_ ? ending.finished() : std::string();
    if (!failure.empty()) failure_ = failure;
    complete_ = false;
  }
  checked_.reset();
  if (!current_) return;
  // Once only, whatever happens: a run's end must never fail twice.
  backup::RunBackup ending = std::move(*current_);
  current_.reset();
  try {
    ending.finish(fs_, clock_());
  } catch (const paf::FileError& e) {
    failure_ = std::string("could not record how the run left the files in ") + ending.folder() +
               ": " + e.what();
  }
}

std::string RunBackups::resume_command(const std::string& data_dir) {
  try {
    if (!backup::cut_short(backup::latest_run_record(fs_, host_dir(data_dir)))) return {};
  } catch (const paf::FileError&) {
    return {};
  }
  return "quillet resume " + unicode::shell_path(data_dir.empty() ? "." : data_dir);
}

}  // namespace quillet::cli

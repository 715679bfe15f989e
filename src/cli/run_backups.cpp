#include "cli/run_backups.h"

#include "backup/undo.h"
#include "paf/dos_path.h"
#include "paf/file_error.h"
#include "unicode/printable.h"

namespace quillet::cli {

RunBackups::RunBackups(paf::FileSystem& fs, std::string run, bool enabled,
                       std::function<std::time_t()> clock)
    : fs_(fs), run_(std::move(run)), enabled_(enabled), clock_(std::move(clock)) {}

RunBackups::~RunBackups() { run_ended(); }

void RunBackups::before_write(const std::string& data_dir) {
  // Once a run has its backup, or, without backups, once it has been let
  // write this database, nothing more is asked before its writes.
  if (current_ || (!enabled_ && checked_ == data_dir)) return;
  std::string dir = paf::host_path(data_dir);
  if (!dir.empty() && dir.back() != '/') dir += '/';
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

void RunBackups::run_ended() {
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

}  // namespace quillet::cli

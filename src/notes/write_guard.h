// What must happen around a run's writes to a database: before the first
// write of a run, the backup of the files it may change; at the run's end,
// the record of how the run left them. The program installs one in the
// session (the interactive program and `quillet add` alike); the note
// check and the note engine call it before they write. Without one, as in
// most tests, nothing happens.
#pragma once

#include <string>

namespace quillet::notes {

class CommitLog;

class WriteGuard {
 public:
  virtual ~WriteGuard() = default;
  // Before a write to the database in `data_dir` (DOS-style, as typed).
  // The first call of a run makes the backup; a backup that cannot be
  // made throws os::FileError, and the write must not happen.
  virtual void before_write(const std::string& data_dir) = 0;
  // Before a commit of the note engine, as before_write. When the run's
  // commit log has recorded no commit yet, its before_commit comes next,
  // before any write of this commit, and the guard may leave the last
  // syncs of its backup until that record is written, so that one sync
  // makes both durable; else the backup is durable when this returns.
  virtual void before_commit_write(const std::string& data_dir) { before_write(data_dir); }
  // The run has ended: completed, quit, or left after a failure. Does
  // nothing when the run wrote nothing; never throws.
  virtual void run_ended() = 0;
  // When the latest run on the database in `data_dir` was cut short, the
  // command that finishes it, ready to paste into a shell; else nothing.
  // Choosing the database names it. Never throws.
  virtual std::string resume_command(const std::string& data_dir) = 0;
  // The run's record (commit_log.h), which the engine keeps before each
  // commit writes; nothing when there is none.
  virtual CommitLog* commit_log() = 0;
  // The run reached its end with every individual done and its files
  // synced: its record says so when it ends, and no resume is offered.
  virtual void run_complete() = 0;
  // The folder of the backup the current run made (host path), for the
  // run's summary; empty when it made none.
  virtual std::string backup_folder() const { return {}; }
  // What could not be recorded when the latest run ended (its record's
  // end, the manifest's after part), with what still holds: whether the
  // text is in and what an undo can do now. Empty when nothing failed.
  virtual std::string run_end_failure() const { return {}; }
};

}  // namespace quillet::notes

// The write guard of the program: a backup of INDIV2.DAT and NOTES2.DAT
// (backup/database_backup.h) before the first write of each run, and the
// manifest's record of how the run left them when it ends. Turned off for
// one run of the program with --no-backup. It keeps the run's record too
// (run_recorder.h), in the backup's folder or, without a backup, beside
// the database: the engine's commit log.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backup/database_backup.h"
#include "notes/commit_log.h"
#include "notes/write_guard.h"
#include "os/file_system.h"
#include "run/run_recorder.h"

namespace quillet::run {

class RunBackups : public notes::WriteGuard, public notes::CommitLog {
 public:
  // `run` describes the run in the manifest ("interactive run", "add
  // SAMPLE.TXT to RIN 12"). `clock` gives the local time (tests fix it).
  RunBackups(
      os::FileSystem& fs, std::string run, bool enabled,
      std::function<std::time_t()> clock = [] { return std::time(nullptr); });
  ~RunBackups() override;

  // The first call of a run makes the backup. One that cannot be made
  // throws os::FileError whose reason ends in "no backup could be made,
  // so nothing was written". Backups or not, the first call of a run
  // throws when no run may write the database (backup::write_refusal),
  // the reason ending in "nothing was written".
  void before_write(const std::string& data_dir) override;
  // As before_write, but the run's first commit leaves the backup's last
  // syncs to the record's start (before_commit), in the same folder.
  void before_commit_write(const std::string& data_dir) override;
  // Ends the run's record and writes the manifest's after part. A
  // failure there is kept for failure() and run_end_failure() to tell; the
  // backup stays.
  void run_ended() override;
  std::string run_end_failure() const override { return ended_failure_; }
  // From the latest run's record (backup/run_record_file.h); a record
  // that cannot be read counts as none, as the backup before the first
  // write reads the same folder and tells its failure.
  std::string resume_command(const std::string& data_dir) override;
  // Only a durable backup is named, as messages name it
  // (backup::shown_backup).
  std::string backup_folder() const override {
    return current_ && current_->durable() ? backup::shown_backup(current_->folder()) : "";
  }

  // Names the run for the manifests of the backups made from now on.
  void describe(std::string run) { run_ = std::move(run); }
  // How many complete backups each new one leaves (five unless told).
  void keep(backup::Keep keep) { keep_ = keep; }

  // The run's record: the guard is the engine's commit log too. A run
  // whose individuals have texts of their own records each one's text
  // (RunRecorder::take_own_texts) in place of the one text.
  notes::CommitLog* commit_log() override { return this; }
  void record_own_texts(RunRecorder::OwnTexts texts,
                        std::shared_ptr<RecordedTexts> made = nullptr) {
    own_texts_ = std::move(texts);
    made_ = std::move(made);
  }
  bool wants_text() const override;
  void take_text(std::vector<std::string> lines, bool past_limit) override;
  // Records the commit, then makes a backup that waited for the record's
  // start durable.
  void before_commit(const notes::PlannedTurn& now, std::span<const notes::PlannedTurn> ahead,
                     const std::function<std::vector<notes::Rin>()>& run) override;
  void run_complete() override { complete_ = true; }
  // Whether the current or the last run started a record.
  bool recorded() const { return recorded_; }

  // The latest backup made, as messages name it (backup::shown_backup),
  // empty when none.
  const std::string& last_folder() const { return last_folder_; }
  // What went wrong recording the end of a run, the latest since the
  // guard was made, in the words of run_end_failure(); empty when nothing
  // did.
  const std::string& failure() const { return failure_; }

 private:
  void start_recorder();
  void guard(const std::string& data_dir, backup::RunBackup::Durable durable);
  void make_durable();
  std::string told_failure(const std::string& record, const std::string& manifest, bool complete,
                           const std::string& folder) const;

  os::FileSystem& fs_;
  std::string run_;
  bool enabled_;
  backup::Keep keep_;
  std::function<std::time_t()> clock_;
  std::optional<backup::RunBackup> current_;
  std::string data_dir_;  // host path ending in '/', of the latest write
  std::optional<RunRecorder> recorder_;
  bool complete_ = false;
  bool recorded_ = false;
  RunRecorder::OwnTexts own_texts_;
  std::shared_ptr<RecordedTexts> made_;  // the record's texts, once written
  std::optional<std::string> checked_;   // the data directory this run may write
  std::string last_folder_;
  std::string failure_;
  std::string ended_failure_;  // of the latest run ended
};

}  // namespace quillet::run

// The runs on a database that left a trace, newest first: the run record
// beside the database (of a run without a backup, since the last run with
// one), then each backup folder of this program's with its trusted
// manifest and, when the run wrote notes, its record. Nothing is read
// through a link or from a folder or file another user could have planted
// (backup_folders.h, run_record_file.h); such a one is named, not read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backup/manifest.h"
#include "backup/record/run_record_file.h"
#include "os/file_system.h"

namespace quillet::backup {

struct LoggedRun {
  std::string folder;  // the backup's ID; empty: the record beside the database
  std::string shown;   // where its files are, as messages name it (shown_backup)
  std::uint64_t sequence = 0;
  bool undone = false;
  std::optional<Manifest> manifest;      // none for the record beside the database
  std::optional<FoundRunRecord> record;  // none: the run wrote no notes
  std::string refused;                   // why its record was not read, when it was not
};

struct RunHistory {
  std::vector<LoggedRun> runs;       // newest first
  std::vector<std::string> refused;  // what was not read, and why: one message each
};

// Throws UntrustedBackups for a quillet-backups someone else could
// control, FileError when a read fails.
RunHistory run_history(os::FileSystem& fs, const std::string& data_dir);

// The SHA-256 of a recorded text as the bytes of its DOS text file (each
// line followed by CR LF), in 64 hexadecimal digits: what a run added,
// read back from its record.
std::string recorded_text_digest(os::File& record, std::uint64_t text_at);

}  // namespace quillet::backup

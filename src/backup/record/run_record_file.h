// Where a run's record lives and how it is written so that it can be
// relied on after any stop: the record is a new file, private to its
// owner, and each part is appended and synced (the first with its
// directory, so that its name survives a power cut too) before the writes
// it describes go out. See run_record.h for what it holds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backup/record/run_record.h"
#include "backup/record/run_record_reader.h"
#include "os/file_system.h"

namespace quillet::backup {

// The record's name in a run's backup folder, and beside the database
// when the run makes no backup.
inline constexpr const char* kRunRecordName = "run-record.txt";
inline constexpr const char* kLooseRunRecordName = "quillet-run-record.txt";

// Where the record of a run on the database in `data_dir` goes: in its
// backup folder `backup_folder` (host paths, each empty or ending in '/'),
// or beside the database when the folder is empty.
std::string run_record_path(const std::string& data_dir, const std::string& backup_folder);
// The name of the record in a backup folder: manifest-run.txt,
// headed by the backup's manifest, when the folder holds one, else
// run-record.txt (manifest.h).
const char* record_name_in(os::Directory& folder);

// The record of the latest run that wrote notes to the database in
// `data_dir`, with its path: the one beside the database when there is
// one (a run without a backup since the last run with one, which removes
// it), else the one in the latest backup folder that has not been undone
// and holds a record with its start (the later ones are of runs that wrote
// no notes). Only a backup folder of this program's with its trusted
// manifest is looked in (a link among the folders, a half-made or planted
// folder is not), and a record is read at its folder's descriptor, never
// through a link. A record that cannot be read throws FileError, and one
// that another user could have written or planted (a link, a file with
// other names, another user's, writable by others) UntrustedBackups. The record is
// read a part at a time and kept open, so that its texts and groups are
// read from the file that was read, whatever takes its name meanwhile.
struct FoundRunRecord {
  std::string path;
  std::optional<RunOutline> record;  // nothing: no start that can be read
  std::shared_ptr<os::File> file;
};
std::optional<FoundRunRecord> latest_run_record(os::FileSystem& fs, const std::string& data_dir);

// The record `name` in `dir` (shown as `path`), read as latest_run_record
// reads one: at the directory's descriptor, never through a link, and only
// when it is this program's (else UntrustedBackups). Nothing when there
// is none.
std::optional<FoundRunRecord> read_run_record_in(os::Directory& dir, const char* name,
                                                 const std::string& path, std::uint32_t user);

// True when the latest run on the database was cut short: its record has
// a start and does not say that the run finished.
bool cut_short(const std::optional<FoundRunRecord>& found);

// Who makes the name of a new record durable: the writer, by syncing its
// directory, or the caller, whose own sync of that directory follows
// before anything relies on the record (a backup folder made durable
// with the record in it).
enum class RecordName { synced, synced_by_caller };

class RunRecordWriter {
 public:
  // Starts the record at `path`: writes its start (and `first`, when
  // given, in the same write) beside it, syncs it, and renames it over a
  // record a run before left there, syncing the directory, so that one of
  // the two records is there at every point. A record in a backup folder takes
  // the place of the one beside the database in `data_dir`, which goes.
  // With RecordName::synced_by_caller the directory is not synced here.
  // A `heading` (a backup's manifest) goes before the start, in the same
  // synced file, and is no part of the record. Throws FileError, and
  // nothing of the run may be written then.
  static RunRecordWriter create(os::FileSystem& fs, const std::string& data_dir,
                                const std::string& path, const RunStart& s,
                                const RecordedGroup* first = nullptr,
                                RecordName name = RecordName::synced,
                                const std::string& heading = {});

  // The same for a run of own texts, whose start is written as `texts`
  // hands the text of each position of `rins` in turn to the function it
  // is given, so that only one text is held at a time. `start` (when
  // given) gets the outline of the start written: its run, its RINs and
  // where each position's text lies in the record, as read_run_outline
  // reads them back (nothing of its groups).
  using EachText = std::function<void(const RecordedText&)>;
  static RunRecordWriter create_own(os::FileSystem& fs, const std::string& data_dir,
                                    const std::string& path, const std::string& run,
                                    const std::vector<std::uint32_t>& rins,
                                    const std::function<void(const EachText&)>& texts,
                                    const RecordedGroup* first = nullptr,
                                    RunOutline* start = nullptr,
                                    RecordName name = RecordName::synced,
                                    const std::string& heading = {});

  // Goes on with the record at `path` that read_run_outline read as
  // `outline`: the next part goes where its whole parts end, numbered
  // after its groups (or, in a record of an older version, unnumbered).
  static RunRecordWriter reopen(os::FileSystem& fs, const std::string& path,
                                const RunOutline& outline);
  // The same for the record whose whole parts end at byte `whole_bytes`
  // (RunRecord::whole_bytes), read again for its groups. Throws FileError,
  // also when its whole parts no longer end there.
  static RunRecordWriter reopen(os::FileSystem& fs, const std::string& path,
                                std::size_t whole_bytes);

  // Appends a part and syncs it; throws FileError.
  void add_group(const RecordedGroup& g);
  // Appends the end, not synced: no write waits for it, and a power cut
  // that loses it leaves a run whose files say it reached its end, which
  // resume and undo read from the files as they would the end itself.
  void end(RunEnd how, std::uint32_t stopped_at = 0);
  // Closes the file; a failed close is not told (each part that a write
  // waits for was synced).
  void close();

  const std::string& path() const { return path_; }
  // The record's file, open for reading too until close().
  const std::shared_ptr<os::File>& file() const { return file_; }

 private:
  RunRecordWriter(std::unique_ptr<os::File> file, std::string path, std::uint64_t length)
      : file_(std::move(file)), path_(std::move(path)), length_(length) {}
  // A record whose start `fill` appends, made in a fresh file that takes
  // the place of any at `path` once it and its directory are synced.
  static RunRecordWriter create_with(os::FileSystem& fs, const std::string& data_dir,
                                     const std::string& path, RecordName name,
                                     const std::string& heading,
                                     const std::function<void(RunRecordWriter&)>& fill);
  void append(const std::string& part, bool sync = true);

  std::shared_ptr<os::File> file_;
  std::string path_;
  std::uint64_t length_ = 0;
  std::uint32_t groups_ = 0;  // written so far
  bool numbered_ = true;      // false: going on with a record of an older version
};

}  // namespace quillet::backup

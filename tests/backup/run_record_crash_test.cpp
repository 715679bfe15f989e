// A run with a backup starts its record in the backup folder and removes
// the record a run without one left beside the database, which would
// otherwise count as the latest. A crash at any point of that start, with
// the directory entries not yet synced forgotten, leaves the loose record,
// the new one or none as the latest, and once the start has returned, the
// new one: a resume then finds the run that is about to write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "backup/backup_folders.h"
#include "backup/manifest.h"
#include "backup/record/run_record_file.h"
#include "os/file_error.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace quillet::backup {
namespace {

RunStart start(const char* run) {
  RunStart s;
  s.run = run;
  s.lines = {"AB"};
  s.rins = {1, 2};
  return s;
}

// The manifest that makes `folder` a backup of this program's, whose
// record is read.
void write_manifest(const std::string& folder) {
  Manifest m;
  m.run = "run";
  m.started = "2026-12-23 19:40:12";
  for (const char* name : kBackedUpFiles) m.before[name] = {0, std::string(64, '0')};
  testing::write_file(folder + kManifestName, format_manifest(m));
  ::chmod((folder + kManifestName).c_str(), 0600);
}

TEST(RunRecordCrash, TheRecordBesideTheDatabaseStaysGoneOnceARunWithABackupHasStarted) {
  bool started = false;
  for (int kill = 1; !started; ++kill) {
    SCOPED_TRACE("killed at operation " + std::to_string(kill));
    ASSERT_LT(kill, 50) << "the start never ended";
    testing::TempDir db;
    const std::string dir = db.str() + "/";
    const auto real = os::make_posix_file_system(".");
    testing::FaultyFileSystem fs(*real);
    fs.skip_device_syncs();
    {
      RunRecordWriter loose =
          RunRecordWriter::create(fs, dir, run_record_path(dir, ""), start("loose"));
      loose.end(RunEnd::finished);
      loose.close();
    }
    const std::string top = db.file(kBackupsFolder);
    const std::string folder = top + "/" + folder_name(1, 1766518812) + "/";
    std::filesystem::create_directories(folder);
    ::chmod(top.c_str(), 0700);
    ::chmod(folder.c_str(), 0700);
    write_manifest(folder);

    fs.remember_syncs();
    fs.forget_directory_entries();
    fs.kill_at(kill);
    try {
      RunRecordWriter::create(fs, dir, run_record_path(dir, folder), start("new")).close();
      started = true;
    } catch (const os::FileError&) {
      ASSERT_TRUE(fs.killed());
    }
    fs.crash();

    const std::optional<FoundRunRecord> found = latest_run_record(*real, dir);
    if (started) {
      ASSERT_TRUE(found && found->record);
      EXPECT_EQ(found->path, folder + kRunRecordName);
      EXPECT_EQ(found->record->run, "new");
      EXPECT_TRUE(cut_short(found));
    } else if (found && found->record) {
      // Cut before the run could write: no record, or either one, will do.
      EXPECT_TRUE(found->record->run == "loose" || found->record->run == "new");
    }
  }
}

}  // namespace
}  // namespace quillet::backup

// The backup before a run's first write: what the folder holds, its mode
// and the copies' modes, the manifest's before and after parts, the five
// latest kept, and a backup that cannot be made leaving nothing behind.
#include "backup/database_backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "backup/sha256.h"
#include "paf/file_error.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace quillet::backup {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

unsigned mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return static_cast<unsigned>(st.st_mode) & 07777u;
}

std::string sha_of(const std::string& text) {
  return to_hex(sha256({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
}

class Backup : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(db.file("INDIV2.DAT"), "individuals");
    write_file(db.file("NOTES2.DAT"), "notes before");
    write_file(db.file("NOTES2.BAK"), "PAF's own backup");
    ::chmod(db.file("INDIV2.DAT").c_str(), 0640);
    ::chmod(db.file("NOTES2.DAT").c_str(), 0604);
  }
  std::string dir() const { return db.str() + "/"; }

  TempDir db;
  std::unique_ptr<paf::FileSystem> real = paf::make_posix_file_system(".");
};

TEST_F(Backup, CopiesBothFilesWithTheirModesIntoAFolderForTheOwnerOnly) {
  RunBackup b = RunBackup::make(*real, dir(), "add TEXT.TXT to RIN 3", 1766518812);
  const std::string folder = b.folder();
  EXPECT_EQ(fs::path(folder).parent_path().parent_path(), fs::path(db.file("quillet-backups")));
  EXPECT_EQ(mode_of(db.file("quillet-backups")), 0700u);
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(read_file(folder + "INDIV2.DAT"), "individuals");
  EXPECT_EQ(read_file(folder + "NOTES2.DAT"), "notes before");
  EXPECT_EQ(mode_of(folder + "INDIV2.DAT"), 0640u);
  EXPECT_EQ(mode_of(folder + "NOTES2.DAT"), 0604u);
  EXPECT_FALSE(fs::exists(folder + "NOTES2.BAK"));
  EXPECT_EQ(read_file(db.file("NOTES2.BAK")), "PAF's own backup");

  const std::string started = "started: " + local_time_text(1766518812) + "\n";
  const std::string before = "quillet backup\nrun: add TEXT.TXT to RIN 3\n" + started +
                             "before: INDIV2.DAT 11 " + sha_of("individuals") + "\n" +
                             "before: NOTES2.DAT 12 " + sha_of("notes before") + "\n";
  EXPECT_EQ(read_file(folder + "manifest.txt"), before);

  write_file(db.file("NOTES2.DAT"), "notes after the run");
  b.finish(*real, 1766518815);
  EXPECT_EQ(read_file(folder + "manifest.txt"),
            before + "after: INDIV2.DAT 11 " + sha_of("individuals") + "\n" +
                "after: NOTES2.DAT 19 " + sha_of("notes after the run") + "\n" +
                "finished: " + local_time_text(1766518815) + "\n");
  EXPECT_EQ(read_file(folder + "NOTES2.DAT"), "notes before");
}

TEST_F(Backup, KeepsTheFiveLatest) {
  std::vector<std::string> folders;
  folders.reserve(7);
  for (int i = 0; i < 7; ++i) {
    // Two in the same second get names of their own.
    folders.push_back(RunBackup::make(*real, dir(), "run", 1766518812 + i / 2 * 60).folder());
  }
  const std::vector<std::string> left = backup_folders(*real, dir());
  ASSERT_EQ(left.size(), 5u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(fs::exists(folders[i]), i >= 2) << folders[i];
  EXPECT_EQ(backups_dir(dir()) + left.front() + "/", folders[2]);
}

TEST_F(Backup, OneThatCannotBeMadeLeavesNothingBehind) {
  struct Case {
    paf::FileOp op;
    int nth;
  } cases[] = {
      {paf::FileOp::make_directory, 1},                            // quillet-backups itself
      {paf::FileOp::make_directory, 2},                            // the run's folder
      {paf::FileOp::write, 1},                                     // copying INDIV2.DAT
      {paf::FileOp::write, 2},                                     // copying NOTES2.DAT
      {paf::FileOp::sync, 2},           {paf::FileOp::rename, 1},  // the manifest
  };
  for (const Case& c : cases) {
    testing::FaultyFileSystem faulty(*real);
    faulty.fail(c.op, c.nth, ENOSPC);
    EXPECT_THROW(RunBackup::make(faulty, dir(), "run", 1766518812), paf::FileError)
        << paf::op_name(c.op) << " " << c.nth;
    EXPECT_TRUE(backup_folders(*real, dir()).empty()) << paf::op_name(c.op) << " " << c.nth;
    EXPECT_EQ(read_file(db.file("NOTES2.DAT")), "notes before");
  }
  fs::remove(db.file("NOTES2.DAT"));
  EXPECT_THROW(RunBackup::make(*real, dir(), "run", 1766518812), paf::FileError);
}

}  // namespace
}  // namespace quillet::backup

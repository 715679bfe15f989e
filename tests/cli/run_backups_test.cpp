// The backup of an interactive run, through the screens: one backup for
// the run however many individuals it extends, its manifest completed at
// the run's end, none for a run that writes nothing, and a backup that
// cannot be made stopping the run with its reason on the screen before
// anything is written.
#include "cli/run_backups.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "backup/database_backup.h"
#include "support/paf_fixture.h"
#include "support/screen_session.h"

namespace quillet::testing {
namespace {

namespace fs = std::filesystem;

struct BackedUpRun {
  ScreenSession t;
  cli::RunBackups guard{t.fs, "interactive run", true,
                        [] { return std::time_t{1766518812}; }};  // namespace
  std::string indiv, notes;

  BackedUpRun() {
    t.session.guard = &guard;
    PafFixture db;
    db.individual("SMITH", "John").notes({"old"});
    db.individual("JONES", "Mary");
    fs::create_directories(t.file("PAF"));
    db.write(t.file("PAF"));
    t.write("TXT/NEW.TXT", "AB\r\n");
    indiv = read_file(t.file("PAF/INDIV2.DAT"));
    notes = read_file(t.file("PAF/NOTES2.DAT"));
    t.type("C");
    t.enter("PAF");
    t.enter("TXT");
    t.enter("NEW.TXT");
    t.type("Y");
  }
  std::vector<std::string> backups() {
    return backup::backup_folders(*t.posix, t.file("PAF") + "/");
  }
};  // namespace quillet::testing

TEST(RunBackups, OneBackupPerRunCompletedAtItsEnd) {
  BackedUpRun r;
  r.t.type("ay");  // all individuals, sure
  r.t.type("n");   // no other file
  EXPECT_EQ(r.t.run(), Stop::ended) << r.t.screen();
  const std::vector<std::string> folders = r.backups();
  ASSERT_EQ(folders.size(), 1u);
  const std::string folder = backup::backups_dir(r.t.file("PAF") + "/") + folders[0] + "/";
  EXPECT_EQ(read_file(folder + "INDIV2.DAT"), r.indiv);
  EXPECT_EQ(read_file(folder + "NOTES2.DAT"), r.notes);
  const std::string manifest = read_file(folder + "manifest.txt");
  EXPECT_NE(manifest.find("after: NOTES2.DAT"), std::string::npos) << manifest;
}

TEST(RunBackups, NoneForARunThatWritesNothing) {
  BackedUpRun r;
  r.t.type("aq");  // all individuals, then quit at the confirmation
  EXPECT_EQ(r.t.run(), Stop::ended) << r.t.screen();
  EXPECT_TRUE(r.backups().empty());
}

TEST(RunBackups, OneThatCannotBeMadeStopsTheRunBeforeAnyWrite) {
  BackedUpRun r;
  r.t.fs.fail(paf::FileOp::make_directory, 1, EACCES);
  r.t.type("ay");
  EXPECT_EQ(r.t.run(), Stop::waiting_for_key) << r.t.screen();
  // The reason on rows 23 and 24, 80 characters to a row.
  EXPECT_EQ(r.t.row(23) + r.t.row(24),
            "Could not create directory quillet-backups: Permission denied; no backup could be "
            "made, so nothing was written");
  EXPECT_EQ(read_file(r.t.file("PAF/INDIV2.DAT")), r.indiv);
  EXPECT_EQ(read_file(r.t.file("PAF/NOTES2.DAT")), r.notes);
}

}  // namespace
}  // namespace quillet::testing

// The backup of an interactive run, through the screens: one backup for
// the run however many individuals it extends, its manifest completed at
// the run's end, none for a run that writes nothing, and a backup that
// cannot be made stopping the run with its reason on the screen before
// anything is written.
#include "run/run_backups.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "backup/database_backup.h"
#include "backup/undo.h"
#include "flow/flow_steps.h"
#include "support/paf_fixture.h"
#include "support/screen_session.h"

namespace quillet::testing {
namespace {

namespace fs = std::filesystem;

struct BackedUpRun {
  ScreenSession t;
  run::RunBackups guard;
  std::string indiv, notes;

  explicit BackedUpRun(bool backups = true)
      : guard{t.fs, "interactive run", backups, [] { return std::time_t{1766518812}; }} {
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
  const std::string folder = backup::backups_dir(r.t.file("PAF") + "/") + folders[0] + ".";
  EXPECT_EQ(read_file(folder + "INDIV2.DAT"), r.indiv);
  EXPECT_EQ(read_file(folder + "NOTES2.DAT"), r.notes);
  const std::string manifest = read_file(folder + "manifest-after.txt");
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
  r.t.fs.fail(os::FileOp::make_directory, 1, EACCES);
  r.t.type("ay");
  EXPECT_EQ(r.t.run(), Stop::waiting_for_key) << r.t.screen();
  // The reason on rows 23 and 24, 80 characters to a row.
  EXPECT_EQ(r.t.row(23) + r.t.row(24),
            "Could not create directory quillet-backups: Permission denied; no backup could be "
            "made, so nothing was written");
  EXPECT_EQ(read_file(r.t.file("PAF/INDIV2.DAT")), r.indiv);
  EXPECT_EQ(read_file(r.t.file("PAF/NOTES2.DAT")), r.notes);
}

// The backup made for the run's first commit is made durable with the
// record's start, by the sync of quillet-backups, which holds them: when
// it fails, the run stops before any write, and the files, no backup, are
// neither named nor left behind.
TEST(RunBackups, OneThatCannotBeMadeDurableWithTheRecordStopsTheRunBeforeAnyWrite) {
  // The syncs of the first commit: PAF as quillet-backups is made, the
  // two copies, the manifest with the record, then quillet-backups.
  for (const int nth : {5}) {
    SCOPED_TRACE("sync " + std::to_string(nth));
    BackedUpRun r;
    r.t.fs.fail(os::FileOp::sync, nth, EIO);
    r.t.type("ay");
    EXPECT_EQ(r.t.run(), Stop::waiting_for_key) << r.t.screen();
    // Over rows 23 and 24, the space where the text wraps taken by the wrap.
    const std::string reason = r.t.row(23) + " " + r.t.row(24);
    EXPECT_TRUE(reason.starts_with("Could not sync ")) << r.t.screen();
    EXPECT_NE(reason.find("Input/output error; no backup could be made, so nothing was written"),
              std::string::npos)
        << r.t.screen();
    EXPECT_EQ(read_file(r.t.file("PAF/INDIV2.DAT")), r.indiv);
    EXPECT_EQ(read_file(r.t.file("PAF/NOTES2.DAT")), r.notes);
    EXPECT_TRUE(r.guard.last_folder().empty());
    EXPECT_TRUE(r.guard.backup_folder().empty());
    EXPECT_TRUE(r.backups().empty());
  }
}

// A backup that failed is tried again before the next write of the run,
// never skipped: no write of a backed-up run goes unprotected.
TEST(RunBackups, AFailedBackupIsTriedAgainBeforeTheNextWrite) {
  BackedUpRun r;
  r.t.fs.fail(os::FileOp::make_directory, 1, ENOSPC);
  EXPECT_THROW(r.guard.before_write("PAF\\"), os::FileError);
  EXPECT_TRUE(r.guard.last_folder().empty());
  r.guard.before_write("PAF\\");
  EXPECT_FALSE(r.guard.last_folder().empty());
  EXPECT_EQ(r.backups().size(), 1u);
}

// An undo of the database cut short, or INDIV2.DAT under two names that
// differ only in case, stops a run before its first write, with backups
// or without.
TEST(RunBackups, NoRunWritesADatabaseThatMustBePutRightFirst) {
  struct Case {
    const char* what;
    const char* file;  // written under PAF/ before the run
    std::string says;
  } cases[] = {
      {"an undo cut short", "quillet-backups/000001_2025-12-23_19-40-12Z/undo.txt",
       "an undo of PAF was cut short: run quillet undo PAF again; nothing was written"},
      {"two names for INDIV2.DAT", "indiv2.dat",
       "holds both INDIV2.DAT and indiv2.dat, whose names differ only in case"},
  };
  for (const Case& c : cases) {
    for (const bool backups : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (backups ? "" : ", no backups"));
      BackedUpRun r(backups);
      fs::create_directories(fs::path(r.t.file("PAF")) / fs::path(c.file).parent_path());
      for (fs::path p = fs::path(r.t.file("PAF")) / "quillet-backups"; fs::exists(p);) {
        fs::permissions(p, fs::perms::owner_all);
        const auto inner = fs::directory_iterator(p);
        p = inner == fs::directory_iterator() ? fs::path() : inner->path();
      }
      write_file(r.t.file(std::string("PAF/") + c.file), c.file[0] == 'i' ? r.indiv : "");
      r.t.type("ay");
      EXPECT_EQ(r.t.run(), Stop::waiting_for_key) << r.t.screen();
      EXPECT_NE((r.t.row(23) + r.t.row(24)).find(c.says), std::string::npos) << r.t.screen();
      EXPECT_EQ(read_file(r.t.file("PAF/INDIV2.DAT")), r.indiv);
      EXPECT_EQ(read_file(r.t.file("PAF/NOTES2.DAT")), r.notes);
    }
  }
}

// A restart in the middle of a run (here after its first individual, with
// blocks reserved for the second) ends the run, its reserved blocks taken
// back, before the manifest records how the run left the files: undo then
// accepts the backup and puts the files back as they were.
TEST(RunBackups, ARestartMidRunEndsTheRunBeforeItsBackup) {
  BackedUpRun r;
  r.t.type("ay");  // all individuals, sure
  ASSERT_EQ(r.t.run(state::Step::banner, state::Step::carry_over), Stop::ended) << r.t.screen();
  ASSERT_NE(r.t.session.run, nullptr);
  EXPECT_EQ(flow::reset_all(r.t.session), state::Step::start_over);
  EXPECT_EQ(r.guard.failure(), "");

  const backup::UndoReport undo = backup::undo_latest(*r.t.posix, r.t.file("PAF") + "/");
  EXPECT_EQ(undo.outcome, backup::UndoReport::Outcome::restored) << undo.folder;
  EXPECT_TRUE(read_file(r.t.file("PAF/INDIV2.DAT")) == r.indiv);
  EXPECT_TRUE(read_file(r.t.file("PAF/NOTES2.DAT")) == r.notes);
}

}  // namespace
}  // namespace quillet::testing

// quillet undo: after a run it gives back the exact old files; it refuses
// when a file changed since, when the run did not finish, when a copy is
// damaged and when there is nothing to undo; an undo cut short is
// completed; a second undo reaches the backup before.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "backup/database_backup.h"
#include "cli/command_run.h"
#include "paf/file_error.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

namespace fs = std::filesystem;

struct Db {
  TempDir dir;
  std::unique_ptr<paf::FileSystem> real = paf::make_posix_file_system(".");
  std::time_t clock = 1766518812;

  Db() {
    write_file(dir.file("INDIV2.DAT"), "indiv 0");
    write_file(dir.file("NOTES2.DAT"), "notes 0");
  }
  // One run that changes both files to generation `n`; `finish` false
  // leaves it as a killed run leaves it (no after part).
  std::string run(int n, bool finish = true) {
    backup::RunBackup b = backup::RunBackup::make(*real, dir.str() + "/", "run", clock);
    clock += 60;
    write_file(dir.file("INDIV2.DAT"), "indiv " + std::to_string(n));
    write_file(dir.file("NOTES2.DAT"), "notes " + std::to_string(n));
    if (finish) b.finish(*real, clock);
    return b.folder();
  }
  std::string indiv() const { return read_file(dir.file("INDIV2.DAT")); }
  std::string notes() const { return read_file(dir.file("NOTES2.DAT")); }
};

TEST(UndoCommand, RestoresOrRefusesAsTheFilesStand) {
  struct Case {
    const char* what;
    std::function<void(Db&)> prepare;
    int status;
    std::string err;  // a piece of standard error; empty: nothing there
    std::string indiv, notes;
  } cases[] = {
      {"after a run", [](Db& db) { db.run(1); }, 0, "", "indiv 0", "notes 0"},
      {"a file changed since",
       [](Db& db) {
         db.run(1);
         write_file(db.dir.file("NOTES2.DAT"), "notes changed by PAF");
       },
       1, "NOTES2.DAT has changed since the run of", "indiv 1", "notes changed by PAF"},
      {"a run that did not finish", [](Db& db) { db.run(1, false); }, 1, "did not finish",
       "indiv 1", "notes 1"},
      {"a damaged copy", [](Db& db) { write_file(db.run(1) + "INDIV2.DAT", "indiv x"); }, 1,
       "INDIV2.DAT does not hold what its manifest says", "indiv 1", "notes 1"},
      {"an undo cut short after INDIV2.DAT",
       [](Db& db) {
         db.run(1);
         write_file(db.dir.file("INDIV2.DAT"), "indiv 0");
       },
       0, "", "indiv 0", "notes 0"},
      {"no backup", [](Db&) {}, 2, "there is no backup to undo", "indiv 0", "notes 0"},
  };
  for (const Case& c : cases) {
    Db db;
    c.prepare(db);
    const CommandResult r = run_cli({"undo", db.dir.str()});
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "") << c.what;
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
    }
    EXPECT_EQ(db.indiv(), c.indiv) << c.what;
    EXPECT_EQ(db.notes(), c.notes) << c.what;
  }
}

// A failure at any write, sync or rename of an undo leaves each file as
// the run left it or as the backup holds it, and a second undo completes
// the work.
TEST(UndoCommand, AFailureAnywhereLeavesEachFileOldOrNewAndUndoCompletes) {
  for (const paf::FileOp op : {paf::FileOp::write, paf::FileOp::sync, paf::FileOp::rename}) {
    for (int nth = 1;; ++nth) {
      Db db;
      db.run(1);
      FaultyFileSystem faulty(*db.real);
      faulty.fail(op, nth, EIO);
      const CommandResult cut = run_cli(faulty, {"undo", db.dir.str()});
      if (cut.status == 0) break;  // the undo had fewer such operations
      const std::string where = std::string(paf::op_name(op)) + " " + std::to_string(nth);
      EXPECT_EQ(cut.status, 2) << where << ": " << cut.err;
      EXPECT_TRUE(db.indiv() == "indiv 0" || db.indiv() == "indiv 1") << where;
      EXPECT_TRUE(db.notes() == "notes 0" || db.notes() == "notes 1") << where;
      // Cut after the backup was marked as undone, there is nothing left
      // to do; before, the second undo finishes the work.
      const CommandResult again = run_cli({"undo", db.dir.str()});
      const bool marked = again.err.find("there is no backup to undo") != std::string::npos;
      EXPECT_EQ(again.status, marked ? 2 : 0) << where << ": " << cut.err << " then " << again.err;
      EXPECT_EQ(db.indiv(), "indiv 0") << where;
      EXPECT_EQ(db.notes(), "notes 0") << where;
      ASSERT_LT(nth, 50) << "the failure never came";
    }
  }
}

TEST(UndoCommand, ARefusalSaysHowToRestoreByHand) {
  Db db;
  const std::string folder = db.run(1);
  write_file(db.dir.file("INDIV2.DAT"), "indiv changed");
  const CommandResult r = run_cli({"undo", db.dir.str()});
  // Plain paths need no quotes to be pasted.
  EXPECT_NE(r.err.find("  cp -p " + folder + "INDIV2.DAT " + db.dir.str() + "/INDIV2.DAT\n"),
            std::string::npos)
      << r.err;
}

TEST(UndoCommand, EachUndoGoesOneRunFurtherBack) {
  Db db;
  ::chmod(db.dir.file("NOTES2.DAT").c_str(), 0640);
  db.run(1);
  db.run(2);
  db.run(3);
  ::chmod(db.dir.file("NOTES2.DAT").c_str(), 0600);
  for (int n = 2; n >= 0; --n) {
    const CommandResult r = run_cli({"undo", db.dir.str()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(db.indiv(), "indiv " + std::to_string(n));
    EXPECT_EQ(db.notes(), "notes " + std::to_string(n));
  }
  // The files come back with the mode they had before the first run.
  EXPECT_EQ(fs::status(db.dir.file("NOTES2.DAT")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(run_cli({"undo", db.dir.str()}).status, 2);
  for (const auto& e : fs::directory_iterator(db.dir.path())) {
    EXPECT_FALSE(e.path().filename().string().ends_with(".quillet-undo")) << e.path();
  }
}

}  // namespace
}  // namespace quillet::testing

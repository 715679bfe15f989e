// A run named as quillet log names it, by its backup folder or its number:
// found only among this program's own folders with their manifests, its
// record read as every record is, and told apart when it cannot be taken
// out (undone, cut short, itself an undo, taken out already).
#include "backup/named_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "backup/database_backup.h"
#include "backup/record/run_record_file.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

namespace fs = std::filesystem;
using Outcome = backup::NamedRun::Outcome;

struct Db {
  TempDir dir;
  std::unique_ptr<os::FileSystem> real = os::make_posix_file_system(".");
  std::time_t clock = 1766518812;

  Db() {
    write_file(dir.file("INDIV2.DAT"), "indiv");
    write_file(dir.file("NOTES2.DAT"), "notes");
  }
  std::string data_dir() const { return dir.str() + "/"; }
  // A run's backup with a record described as `run`; `finished` false
  // leaves the record without its end, as a kill does.
  std::string run(const std::string& run, bool finished = true) {
    backup::RunBackup b = backup::RunBackup::make(*real, data_dir(), run, clock++);
    backup::RunStart s;
    s.run = run;
    s.lines = {"text"};
    s.rins = {1};
    backup::RecordedGroup g;
    g.next_free_before = 1;
    g.turns.push_back(
        {0, 1, 1, 2, {backup::RecordedLink::Kind::notes_pointer, 2, 1, "0", "1", {}}});
    backup::RunRecordWriter w = backup::RunRecordWriter::create(
        *real, data_dir(), backup::run_record_path(data_dir(), b.folder()), s, &g);
    if (finished) w.end(backup::RunEnd::finished);
    w.close();
    b.finish(*real, clock);
    // The ID before the dot its files' names go on from.
    const std::string id = fs::path(b.folder()).filename();
    return id.substr(0, id.size() - 1);
  }
  backup::NamedRun find(std::string_view id) const {
    return backup::find_named_run(*real, data_dir(), id);
  }
};

TEST(NamedRun, FindsARunByItsFolderOrItsNumberAndSaysWhyOneCannotBeTakenOut) {
  Db db;
  const std::string first = db.run("quillet add A.TXT to RIN 1");
  const std::string second = db.run("quillet add B.TXT to RIN 1");
  const std::string undo = db.run(backup::undo_run_description(second, "quillet add B.TXT"));
  const std::string killed = db.run("quillet add C.TXT to RIN 1", false);
  struct Case {
    std::string id;
    Outcome outcome;
    std::string folder;
  } cases[] = {
      {"1", Outcome::found, first},
      {first, Outcome::found, first},
      {"0001", Outcome::found, first},
      {"2", Outcome::taken_out, second},
      {"3", Outcome::an_undo, undo},
      {"4", Outcome::cut_short, killed},
      {"5", Outcome::not_found, ""},
      {"1x", Outcome::not_found, ""},
      {first + ".undone", Outcome::not_found, ""},
      {"", Outcome::not_found, ""},
  };
  for (const Case& c : cases) {
    const backup::NamedRun r = db.find(c.id);
    EXPECT_EQ(r.outcome, c.outcome) << c.id;
    EXPECT_EQ(r.folder, c.folder) << c.id;
  }
  EXPECT_EQ(db.find("1").record->record->run, "quillet add A.TXT to RIN 1");
  EXPECT_EQ(db.find("2").by, undo);
}

TEST(NamedRun, UsesNoFolderOrRecordThatSomeoneElseCouldHaveMade) {
  Db db;
  const std::string first = db.run("quillet add A.TXT to RIN 1");
  // A folder made under the next number, with no manifest: never used.
  const std::string top = db.dir.file("quillet-backups") + "/";
  fs::create_directory(top + "000002_2026-01-01_00-00-00Z");
  ::chmod((top + "000002_2026-01-01_00-00-00Z").c_str(), 0700);
  EXPECT_EQ(db.find("2").outcome, Outcome::half_made);
  EXPECT_FALSE(db.find("2").record);
  // A record that others may write is refused, never read.
  ::chmod((top + first + ".run-record.txt").c_str(), 0666);
  EXPECT_THROW(db.find("1"), backup::UntrustedBackups);
}

TEST(NamedRun, AnUndoOfLinesIsKnownByItsDescription) {
  EXPECT_EQ(backup::undone_folder(
                backup::undo_run_description("000042_2026-12-25_10-41-33Z", "quillet add X")),
            "000042_2026-12-25_10-41-33Z");
  EXPECT_EQ(backup::undone_folder("quillet add X"), std::nullopt);
  EXPECT_EQ(backup::undone_folder("undo run 42: quillet add X"), std::nullopt);
}

// The resumption of an undo says so before the run it takes out, whose
// own description may end as a resumption's does.
TEST(NamedRun, TheResumptionOfAnUndoIsToldFromTheUndoOfAResumedRun) {
  const std::string folder = "000042_2026-12-25_10-41-33Z";
  const std::string resumed_run = "quillet add X to RIN 1-9, resumed for 4 individuals";
  struct Case {
    std::string description;
    bool resumed;
  } cases[] = {
      {backup::undo_run_description(folder, resumed_run), false},
      {backup::resumed_undo_description(folder, resumed_run, 1), true},
      {backup::resumed_undo_description(folder, resumed_run, 3), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const std::optional<backup::UndoOfRun> u = backup::undo_of_run(c.description);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->folder, folder);
    EXPECT_EQ(u->run, resumed_run);
    EXPECT_EQ(u->resumed, c.resumed);
  }
  EXPECT_EQ(backup::resumed_undo_description(folder, "R", 1),
            "undo run 000042_2026-12-25_10-41-33Z, resumed for 1 individual: R");
  EXPECT_EQ(backup::undo_of_run("undo run " + folder + ", resumed: R"), std::nullopt);
  EXPECT_EQ(backup::undo_of_run("undo run " + folder + ":R"), std::nullopt);
}

}  // namespace
}  // namespace quillet::testing

// quillet backups and quillet verify: the list of backups with their
// state, and the proof that undoing each would give back its files, on a
// good, a damaged, a half-made and a planted backup, without touching the
// database's files; and --keep / QUILLET_KEEP on the writing commands.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "backup/backup_folders.h"
#include "cli/command_run.h"
#include "support/faulty_file_system.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

namespace fs = std::filesystem;

struct Db {
  TempDir dir;
  Db() {
    PafFixture db;
    for (int i = 0; i < 4; ++i) db.individual("SMITH", "John").notes({"old"});
    db.write(dir.str());
    write_file(dir.file("NEW.TXT"), "a line\r\n");
  }
  CommandResult add(const std::vector<std::string>& options, const char* keep_variable = nullptr) {
    std::vector<std::string> args = {"add", dir.str(), dir.file("NEW.TXT"), "--rin", "1", "--yes"};
    args.insert(args.end(), options.begin(), options.end());
    const auto real = os::make_posix_file_system(".");
    return run_cli(*real, args, {}, false, keep_variable);
  }
  std::string top() const { return dir.file("quillet-backups"); }
  std::vector<std::string> folders() const {
    const auto real = os::make_posix_file_system(".");
    return backup::backup_folders(*real, dir.str() + "/");
  }
  // The path its files' names go on from.
  std::string folder(std::size_t i) const { return top() + "/" + folders().at(i) + "."; }
};

TEST(VerifyCommand, ProvesGoodBackupsAndNamesEveryOneThatWouldNotGiveTheFilesBack) {
  struct Case {
    const char* what;
    std::function<void(Db&)> spoil;  // done to the second of two backups
    int status;
    const char* said;  // of the second backup
  } cases[] = {
      {"good", [](Db&) {}, 0, ": sound: undoing it gives back INDIV2.DAT ("},
      {"a byte of a copy changed",
       [](Db& db) {
         const std::string copy = db.folder(1) + "NOTES2.DAT";
         std::string bytes = read_file(copy);
         bytes[300] = static_cast<char>(bytes[300] ^ 1);
         write_file(copy, bytes);
       },
       1, ": DAMAGED: NOTES2.DAT does not hold what the manifest says"},
      {"a copy cut short", [](Db& db) { fs::resize_file(db.folder(1) + "INDIV2.DAT", 100); }, 1,
       ": DAMAGED: INDIV2.DAT does not hold"},
      {"a copy others may read",
       [](Db& db) { ::chmod((db.folder(1) + "NOTES2.DAT").c_str(), 0644); }, 1,
       ": NOT AS MADE: NOTES2.DAT not as this program makes them"},
      {"half-made: killed while copying, no manifest",
       [](Db& db) { fs::remove(db.folder(1) + "manifest-run.txt"); }, 0, ": half-made, no backup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Db db;
    ASSERT_EQ(db.add({}).status, 0);
    ASSERT_EQ(db.add({}).status, 0);
    c.spoil(db);
    const std::string indiv = read_file(db.dir.file("INDIV2.DAT"));
    const std::string notes = read_file(db.dir.file("NOTES2.DAT"));
    // The database changed since: verify proves the backups, not the files.
    write_file(db.dir.file("NOTES2.DAT"), notes + std::string(256, '\0'));
    const auto real = os::make_posix_file_system(".");
    FaultyFileSystem counted(*real);
    const CommandResult r = run_cli(counted, {"verify", db.dir.str()});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(counted.count(os::FileOp::write), 0);
    EXPECT_EQ(read_file(db.dir.file("INDIV2.DAT")), indiv);
    const std::string second = db.folders().at(1);
    EXPECT_NE(r.out.find(db.folders().at(0) + ": sound"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(second + c.said), std::string::npos) << r.out;
    if (c.status == 1) {
      EXPECT_NE(r.err.find("1 backup would not give back the files: " + db.top() + "/" + second),
                std::string::npos)
          << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
}

TEST(BackupsCommand, ListsEachBackupWithItsStateAndWhetherItWasUndone) {
  Db db;
  ASSERT_EQ(db.add({}).status, 0);
  ASSERT_EQ(db.add({}).status, 0);
  ASSERT_EQ(run_cli({"undo", db.dir.str()}).status, 0);
  fs::create_directory(db.top() + "/000009_2026-01-01_00-00-00Z");
  ::chmod((db.top() + "/000009_2026-01-01_00-00-00Z").c_str(), 0700);
  const std::vector<std::string> names = db.folders();
  ASSERT_EQ(names.size(), 3u);
  const CommandResult r = run_cli({"backups", db.dir.str()});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::uint64_t bytes = fs::file_size(db.folder(0) + "INDIV2.DAT") +
                              fs::file_size(db.folder(0) + "NOTES2.DAT") +
                              fs::file_size(db.folder(0) + "manifest-run.txt") +
                              fs::file_size(db.folder(0) + "manifest-after.txt");
  // Each row's fields in order, after the heading.
  const std::vector<std::string> rows[] = {
      {names[0], " 20", " " + std::to_string(bytes) + " ", " complete ", " - ",
       " quillet add NEW.TXT to RIN 1\n"},
      {names[1], " 20", " complete ", " undone ", " quillet add NEW.TXT to RIN 1\n"},
      {names[2], " - ", " 0 ", " half-made ", " - ", " -\n"},
  };
  std::size_t at = r.out.find("ID ");
  EXPECT_EQ(at, 0u) << r.out;
  for (const std::vector<std::string>& row : rows) {
    for (const std::string& field : row) {
      at = r.out.find(field, at);
      ASSERT_NE(at, std::string::npos) << field << "\n" << r.out;
    }
  }
  Db none;
  EXPECT_EQ(run_cli({"backups", none.dir.str()}).out,
            "No backups in " + none.dir.str() + "/quillet-backups/.\n");
}

// --keep N, --keep all and QUILLET_KEEP prune to that many once the run's
// own backup is made; a value that is no count is refused before
// anything is written.
TEST(KeepOption, PrunesToTheCountGivenAndRefusesAnythingElse) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    const char* variable;
    int status;
    std::size_t left;  // of 6 runs, or of 5 before a refused one
  } cases[] = {
      {"the default", {}, nullptr, 0, 5},
      {"--keep 1", {"--keep", "1"}, nullptr, 0, 1},
      {"--keep=3", {"--keep=3"}, nullptr, 0, 3},
      {"--keep all", {"--keep", "all"}, nullptr, 0, 6},
      {"QUILLET_KEEP=2", {}, "2", 0, 2},
      {"QUILLET_KEEP=all", {}, "all", 0, 6},
      {"an empty QUILLET_KEEP", {}, "", 0, 5},
      {"--keep before QUILLET_KEEP", {"--keep", "4"}, "1", 0, 4},
      {"--keep 0", {"--keep", "0"}, nullptr, 2, 5},
      {"--keep -1", {"--keep=-1"}, nullptr, 2, 5},
      {"--keep 2x", {"--keep", "2x"}, nullptr, 2, 5},
      {"QUILLET_KEEP=none", {}, "none", 2, 5},
      {"--keep with --no-backup", {"--keep", "2", "--no-backup"}, nullptr, 2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Db db;
    // Five backups with --keep all, so that only the sixth run prunes.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(db.add({"--keep", "all"}).status, 0);
    const std::vector<std::string> before = db.folders();
    const std::string notes = read_file(db.dir.file("NOTES2.DAT"));
    const CommandResult r = db.add(c.options, c.variable);
    EXPECT_EQ(r.status, c.status) << r.err;
    const std::vector<std::string> after = db.folders();
    EXPECT_EQ(after.size(), c.left);
    if (c.status == 0) {
      // The newest are kept, the run's own the last of them.
      EXPECT_EQ(std::vector(before.end() - static_cast<long>(c.left - 1), before.end()),
                std::vector(after.begin(), after.end() - 1));
    } else {
      EXPECT_EQ(after, before);
      EXPECT_EQ(read_file(db.dir.file("NOTES2.DAT")), notes);
      EXPECT_NE(r.err.find("see quillet add --help"), std::string::npos) << r.err;
    }
  }
  // undo --run makes a backup of its own and keeps as told; a whole undo
  // makes none, so --keep is refused there.
  {
    Db db;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(db.add({}).status, 0);
    const std::string last = db.folders().back();
    EXPECT_EQ(run_cli({"undo", db.dir.str(), "--keep", "1"}).status, 2);
    const CommandResult r = run_cli({"undo", db.dir.str(), "--run", last, "--keep", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(db.folders().size(), 1u);
    EXPECT_NE(db.folders().front(), last);
  }
  // resume refuses the same before it reads the record.
  Db db;
  const CommandResult r = run_cli({"resume", db.dir.str(), "--keep", "0"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--keep \"0\" is no number of backups to keep"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace quillet::testing

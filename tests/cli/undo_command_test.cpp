// quillet undo: after a run it gives back the exact old files, written
// into the files themselves (links, owner and mode kept); it refuses when
// a file changed since, when the run did not finish, when a copy is
// damaged or not as the program makes them, and when there is nothing to
// undo; a planted backup is never used; an undo cut short anywhere, by a
// kill, a power loss or a full disk, is never a mixed pair that a run
// could write on, and the next undo finishes it; a second undo reaches the
// backup before.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "backup/database_backup.h"
#include "backup/undo.h"
#include "cli/command_run.h"
#include "notes/database_gate.h"
#include "os/file_error.h"
#include "support/faulty_file_system.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

namespace fs = std::filesystem;

struct Db {
  TempDir dir;
  std::unique_ptr<os::FileSystem> real = os::make_posix_file_system(".");
  std::time_t clock = 1766518812;

  // The backups of the runs, made without waiting for the device.
  FaultyFileSystem quick{*real};

  Db() {
    write_file(dir.file("INDIV2.DAT"), "indiv 0");
    write_file(dir.file("NOTES2.DAT"), "notes 0");
    quick.skip_device_syncs();
  }
  // One run that changes both files to generation `n`; `finish` false
  // leaves it as a killed run leaves it (no after part).
  std::string run(int n, bool finish = true) {
    backup::RunBackup b = backup::RunBackup::make(quick, dir.str() + "/", "run", clock);
    clock += 60;
    overwrite("INDIV2.DAT", "indiv " + std::to_string(n));
    overwrite("NOTES2.DAT", "notes " + std::to_string(n) + " and more");
    if (finish) b.finish(quick, clock);
    return b.folder();
  }
  // Writes into the file as PAF does, keeping its inode.
  void overwrite(const std::string& name, const std::string& bytes) const {
    auto f = real->open(dir.file(name), os::OpenMode::read_write);
    f->write_at(0, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    f->truncate(bytes.size());
    f->close();
  }
  std::string indiv() const { return read_file(dir.file("INDIV2.DAT")); }
  std::string notes() const { return read_file(dir.file("NOTES2.DAT")); }
  std::string top() const { return dir.file("quillet-backups"); }
  std::string refusal() const { return backup::write_refusal(*real, dir.str() + "/", "DIR"); }
};

// A folder someone else made to look like the newest backup, holding
// zeroed files and a manifest that matches the files as they are now.
void plant(Db& db, unsigned folder_mode, unsigned file_mode, bool as_other_user) {
  const std::string folder = db.top() + "/999999_9999-12-31_23-59-59Z/";
  fs::create_directory(folder);
  std::string manifest = "quillet backup\nrun: run\nstarted: then\n";
  for (const char* name : {"INDIV2.DAT", "NOTES2.DAT"}) {
    const std::string now = read_file(db.dir.file(name));
    write_file(folder + name, std::string(now.size(), '\0'));
    ::chmod((folder + name).c_str(), file_mode);
    const auto sha = [](const std::string& s) {
      return backup::to_hex(
          backup::sha256({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}));
    };
    manifest += std::string("before: ") + name + " " + std::to_string(now.size()) + " " +
                sha(std::string(now.size(), '\0')) + "\n";
    manifest +=
        std::string("after: ") + name + " " + std::to_string(now.size()) + " " + sha(now) + "\n";
  }
  write_file(folder + "manifest.txt", manifest);
  ::chmod((folder + "manifest.txt").c_str(), file_mode);
  ::chmod(folder.c_str(), folder_mode);
  if (as_other_user) {
    for (const char* name : {"INDIV2.DAT", "NOTES2.DAT", "manifest.txt", ""}) {
      ASSERT_EQ(::chown((folder + name).c_str(), 4242, 4242), 0);
    }
  }
}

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
         db.overwrite("NOTES2.DAT", "notes changed by PAF");
       },
       1, "NOTES2.DAT has changed since the run of", "indiv 1", "notes changed by PAF"},
      {"a run that did not finish", [](Db& db) { db.run(1, false); }, 1,
       "did not finish, and INDIV2.DAT and NOTES2.DAT hold changes", "indiv 1", "notes 1 and more"},
      {"a run that did not finish, one file changed",
       [](Db& db) {
         db.run(1, false);
         db.overwrite("NOTES2.DAT", "notes 0");
       },
       1, "did not finish, and INDIV2.DAT holds changes that", "indiv 1", "notes 0"},
      {"a damaged copy", [](Db& db) { write_file(db.run(1) + "INDIV2.DAT", "indiv x"); }, 1,
       "INDIV2.DAT does not hold what its manifest says", "indiv 1", "notes 1 and more"},
      {"a copy others may read", [](Db& db) { ::chmod((db.run(1) + "NOTES2.DAT").c_str(), 0644); },
       1, "is not as this program makes its backups (NOTES2.DAT must be", "indiv 1",
       "notes 1 and more"},
      {"a copy that is a link",
       [](Db& db) {
         const std::string copy = db.run(1) + "NOTES2.DAT";
         fs::rename(copy, db.dir.file("elsewhere"));
         fs::create_symlink(db.dir.file("elsewhere"), copy);
       },
       1, "is not as this program makes its backups (NOTES2.DAT", "indiv 1", "notes 1 and more"},
      {"a journal that is a link",
       [](Db& db) { fs::create_symlink(db.dir.file("elsewhere"), db.run(1) + "undo.txt"); }, 1,
       "is not as this program makes its backups (undo.txt must be", "indiv 1", "notes 1 and more"},
      {"planted in a folder others may write",
       [](Db& db) { db.run(1), plant(db, 0777, 0666, false); }, 0, "", "indiv 0", "notes 0"},
      {"planted by another user", [](Db& db) { db.run(1), plant(db, 0700, 0600, true); }, 0, "",
       "indiv 0", "notes 0"},
      {"quillet-backups writable by others",
       [](Db& db) {
         db.run(1);
         ::chmod(db.top().c_str(), 0777);
       },
       1, "quillet-backups in " + std::string("DIR") + "", "indiv 1", "notes 1 and more"},
      {"an undo cut short after INDIV2.DAT",
       [](Db& db) {
         db.run(1);
         db.overwrite("INDIV2.DAT", "indiv 0");
       },
       0, "", "indiv 0", "notes 0"},
      {"an undo cut short, then its copy damaged",
       [](Db& db) {
         const std::string folder = db.run(1);
         write_file(folder + "undo.txt", "");
         write_file(folder + "NOTES2.DAT", "notes x");
       },
       1, "undo.txt.\n", "indiv 1", "notes 1 and more"},
      {"no backup", [](Db&) {}, 2, "there is no backup to undo", "indiv 0", "notes 0"},
  };
  for (const Case& c : cases) {
    // Only root can give files to another user.
    if (std::string(c.what) == "planted by another user" && ::geteuid() != 0) continue;
    Db db;
    c.prepare(db);
    const CommandResult r = run_cli({"undo", db.dir.str()});
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    std::string err = c.err;
    if (err.starts_with("quillet-backups in DIR")) {
      err = "quillet-backups in " + db.dir.str() +
            " is writable by others: make it private with chmod 700, then run again";
    }
    if (err.empty()) {
      EXPECT_EQ(r.err, "") << c.what;
    } else {
      EXPECT_NE(r.err.find(err), std::string::npos) << c.what << ": " << r.err;
    }
    EXPECT_EQ(db.indiv(), c.indiv) << c.what;
    EXPECT_EQ(db.notes(), c.notes) << c.what;
  }
}

// The bytes go into the files themselves: a symbolic link stays a link
// and its target is put back, a hard link still shares the file, and the
// owner, group and mode are those the files have (an undo by root of
// another user's database leaves them that user's).
TEST(UndoCommand, WritesIntoTheFilesThroughTheirLinks) {
  Db db;
  TempDir elsewhere;
  fs::rename(db.dir.file("INDIV2.DAT"), elsewhere.file("real-indiv"));
  fs::create_symlink(elsewhere.file("real-indiv"), db.dir.file("INDIV2.DAT"));
  fs::create_hard_link(db.dir.file("NOTES2.DAT"), elsewhere.file("notes-link"));
  db.run(1);
  // Root can give the files to another user, as root's undo of that
  // user's database finds them.
  const bool root = ::geteuid() == 0;
  struct stat own {};
  ::stat(db.dir.file("NOTES2.DAT").c_str(), &own);
  const auto uid = root ? 4242u : own.st_uid;
  const auto gid = root ? 4343u : own.st_gid;
  for (const std::string& f : {elsewhere.file("real-indiv"), db.dir.file("NOTES2.DAT")}) {
    if (root) {
      ASSERT_EQ(::chown(f.c_str(), uid, gid), 0);
    }
    ::chmod(f.c_str(), 0640);
  }
  const CommandResult r = run_cli({"undo", db.dir.str()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(db.dir.file("INDIV2.DAT")));
  EXPECT_EQ(read_file(elsewhere.file("real-indiv")), "indiv 0");
  EXPECT_EQ(read_file(elsewhere.file("notes-link")), "notes 0");
  EXPECT_TRUE(fs::equivalent(elsewhere.file("notes-link"), db.dir.file("NOTES2.DAT")));
  for (const std::string& f : {elsewhere.file("real-indiv"), db.dir.file("NOTES2.DAT")}) {
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, uid) << f;
    EXPECT_EQ(st.st_gid, gid) << f;
    EXPECT_EQ(st.st_mode & 07777u, 0640u) << f;
  }
}

enum class Cut { kill, power_loss, full_disk };

// One undo cut at its nth operation, then the checks; false once the undo
// had fewer operations than that and was not cut at all.
bool cut_undo_at(Cut how, int nth) {
  const std::string where = std::to_string(static_cast<int>(how)) + " at " + std::to_string(nth);
  Db db;
  db.run(1);
  FaultyFileSystem faulty(*db.real);
  faulty.remember_syncs();
  faulty.forget_directory_entries();
  faulty.skip_device_syncs();
  if (how == Cut::full_disk) {
    faulty.fail(os::FileOp::write, nth, ENOSPC);
  } else {
    faulty.kill_at(nth);
  }
  const CommandResult cut = run_cli(faulty, {"undo", db.dir.str()});
  const bool done =
      how == Cut::full_disk ? faulty.count(os::FileOp::write) < nth : !faulty.killed();
  if (how == Cut::power_loss || done) faulty.crash();
  if (done) {
    EXPECT_EQ(cut.status, 0) << where << ": " << cut.err;
    EXPECT_EQ(db.indiv(), "indiv 0") << where;
    EXPECT_EQ(db.notes(), "notes 0") << where;
    EXPECT_EQ(db.refusal(), "") << where;
    EXPECT_EQ(run_cli(db.quick, {"undo", db.dir.str()}).status, 2) << where << ": marked as undone";
    return false;
  }
  EXPECT_NE(cut.status, 0) << where;
  const bool before = db.indiv() == "indiv 0" && db.notes() == "notes 0";
  const bool after = db.indiv() == "indiv 1" && db.notes() == "notes 1 and more";
  const std::string refusal = db.refusal();
  if (!before && !after) {
    EXPECT_EQ(refusal, "an undo of DIR was cut short: run quillet undo DIR again") << where;
  }
  if (!refusal.empty() && how == Cut::full_disk) {
    EXPECT_NE(cut.err.find("an undo of " + db.dir.str() + " was cut short"), std::string::npos)
        << where << ": " << cut.err;
  }
  // Cut after the backup was marked as undone there is nothing left to
  // do; else the second undo finishes the work.
  const CommandResult again = run_cli(db.quick, {"undo", db.dir.str()});
  const bool marked = again.err.find("there is no backup to undo") != std::string::npos;
  EXPECT_EQ(again.status, marked && before && refusal.empty() ? 2 : 0)
      << where << ": " << cut.err << " then " << again.err;
  EXPECT_EQ(db.indiv(), "indiv 0") << where;
  EXPECT_EQ(db.notes(), "notes 0") << where;
  EXPECT_EQ(db.refusal(), "") << where;
  return true;
}

// An undo cut at every operation, by a kill (what was written stays), by
// a kill and then a power loss (what was not synced, and names in a
// directory not synced, are lost) or by a full disk: the files are never a
// mixed pair unless every run refuses to write, the next undo finishes the
// work, and once an undo has said it is done a power loss takes nothing
// back.
TEST(UndoCommand, ACutAnywhereIsFinishedByTheNextUndo) {
  for (const Cut how : {Cut::kill, Cut::power_loss, Cut::full_disk}) {
    int nth = 1;
    while (cut_undo_at(how, nth)) ASSERT_LT(++nth, 300) << "the undo never ended";
  }
}

// Another program writing the database holds the locks every writer
// takes: the undo takes them too and is refused, with nothing put back.
TEST(UndoCommand, WaitsForNoOtherWriterAndPutsNothingBackUnderOne) {
  TempDir dir;
  PafFixture fixture;
  fixture.individual("SMITH", "John");
  fixture.write(dir.str());
  write_file(dir.file("TEXT.TXT"), "AB\r\n");
  ASSERT_EQ(run_cli({"add", dir.str(), dir.file("TEXT.TXT"), "--rin", "1", "--yes"}).status, 0);
  const std::string notes = read_file(dir.file("NOTES2.DAT"));
  for (const char* held : {"INDIV2.DAT", "NOTES2.DAT"}) {
    auto real = os::make_posix_file_system(".");
    paf::FoundNames names;
    const auto lock = notes::take_write_lock(*real, names, dir.file(held));
    ASSERT_NE(lock, nullptr);
    const CommandResult r = run_cli({"undo", dir.str()});
    EXPECT_EQ(r.status, 2) << held;
    EXPECT_NE(r.err.find("is in use by another program; nothing was put back"), std::string::npos)
        << held << ": " << r.err;
    EXPECT_EQ(read_file(dir.file("NOTES2.DAT")), notes) << held;
  }
}

TEST(UndoCommand, WhileAnUndoIsCutShortNoRunWrites) {
  TempDir dir;
  PafFixture fixture;
  fixture.individual("SMITH", "John");
  fixture.write(dir.str());
  write_file(dir.file("TEXT.TXT"), "AB\r\n");
  auto real = os::make_posix_file_system(".");
  backup::RunBackup b = backup::RunBackup::make(*real, dir.str() + "/", "run", 1766518812);
  b.finish(*real, 1766518813);
  write_file(b.folder() + "undo.txt", "");
  const std::string indiv = read_file(dir.file("INDIV2.DAT"));
  const CommandResult r = run_cli({"add", dir.str(), dir.file("TEXT.TXT"), "--rin", "1", "--yes"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("an undo of " + dir.str() + " was cut short: run quillet undo " + dir.str() +
                       " again; nothing was added"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read_file(dir.file("INDIV2.DAT")), indiv);
}

// A script that runs quillet add seven times within a second: each run
// keeps its own backup, the five latest stay, and five undos take the
// database back run by run.
TEST(UndoCommand, RunsOfAScriptAreUndoneOneByOne) {
  TempDir dir;
  PafFixture fixture;
  for (const char* name : {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN"}) {
    fixture.individual(name);
  }
  fixture.write(dir.str());
  write_file(dir.file("TEXT.TXT"), "AB\r\n");
  std::vector<std::string> states = {read_file(dir.file("INDIV2.DAT")) +
                                     read_file(dir.file("NOTES2.DAT"))};
  for (int rin = 1; rin <= 7; ++rin) {
    const CommandResult r =
        run_cli({"add", dir.str(), dir.file("TEXT.TXT"), "--rin", std::to_string(rin), "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("puts them back"), std::string::npos) << r.err;
    states.push_back(read_file(dir.file("INDIV2.DAT")) + read_file(dir.file("NOTES2.DAT")));
  }
  for (int back = 6; back >= 2; --back) {
    const CommandResult r = run_cli({"undo", dir.str()});
    ASSERT_EQ(r.status, 0) << back << ": " << r.err;
    EXPECT_EQ(read_file(dir.file("INDIV2.DAT")) + read_file(dir.file("NOTES2.DAT")),
              states[static_cast<std::size_t>(back)])
        << back;
  }
  EXPECT_EQ(run_cli({"undo", dir.str()}).status, 2);
}

// A data directory typed DOS-style is the same folder for the run and for
// the undo its advice names, pasted as it stands.
TEST(UndoCommand, TheAdviceOfARunOnADosStyleDirectoryWorksAsPrinted) {
  TempDir dir;
  PafFixture db;
  db.individual("ONE").notes({"old"});
  db.write(dir.str());
  write_file(dir.file("T.TXT"), "AB\r\n");
  const std::string before = read_file(dir.file("NOTES2.DAT"));
  const std::string typed = dir.str() + "\\";
  const CommandResult added = run_cli({"add", typed, dir.file("T.TXT"), "--rin", "1", "--yes"});
  ASSERT_EQ(added.status, 0) << added.err;
  const std::string advice = "quillet undo '" + typed + "' puts them back";
  EXPECT_NE(added.err.find(advice), std::string::npos) << added.err;
  const CommandResult undone = run_cli({"undo", typed});
  EXPECT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(read_file(dir.file("NOTES2.DAT")), before);
}

TEST(UndoCommand, ARefusalSaysHowToRestoreByHand) {
  Db db;
  const std::string folder = db.run(1);
  db.overwrite("INDIV2.DAT", "indiv changed");
  const CommandResult r = run_cli({"undo", db.dir.str()});
  // Plain paths need no quotes to be pasted.
  EXPECT_NE(r.err.find("  cp " + folder + "INDIV2.DAT " + db.dir.str() + "/INDIV2.DAT\n"),
            std::string::npos)
      << r.err;
}

TEST(UndoCommand, EachUndoGoesOneRunFurtherBack) {
  Db db;
  db.run(1);
  db.run(2);
  db.run(3);
  ::chmod(db.dir.file("NOTES2.DAT").c_str(), 0640);
  for (int n = 2; n >= 0; --n) {
    const CommandResult r = run_cli({"undo", db.dir.str()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(db.indiv(), "indiv " + std::to_string(n));
    EXPECT_EQ(db.notes(), n == 0 ? "notes 0" : "notes " + std::to_string(n) + " and more");
  }
  // The files keep the mode they have.
  EXPECT_EQ(fs::status(db.dir.file("NOTES2.DAT")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(run_cli({"undo", db.dir.str()}).status, 2);
}

}  // namespace
}  // namespace quillet::testing

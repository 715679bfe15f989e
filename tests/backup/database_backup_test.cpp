// The backup before a run's first write: the files it puts into
// quillet-backups and their modes, the manifest's before and after parts, names that keep the order
// the backups were made in, the five latest complete ones kept, a folder
// someone else could control refused, links planted in it never followed,
// and a backup that cannot be made leaving nothing behind.
#include "backup/database_backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "backup/sha256.h"
#include "backup/undo.h"
#include "os/file_error.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace quillet::backup {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

constexpr std::time_t kNow = 1766518812;  // 2025-12-23 19:40:12 UTC

unsigned mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return static_cast<unsigned>(st.st_mode) & 07777u;
}

std::string sha_of(const std::string& text) {
  return to_hex(sha256({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
}

// What a crash can do to the files and names not yet synced.
enum class Loss { writes_and_names, writes };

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
  std::string top() const { return db.file("quillet-backups"); }
  std::vector<std::string> folders() { return backup_folders(*real, dir()); }
  bool cut_at(Loss loss, bool finishing, int nth, UndoReport::Outcome& outcome);

  TempDir db;
  std::unique_ptr<os::FileSystem> real = os::make_posix_file_system(".");
};

// Its files are in quillet-backups itself, named by the backup's ID, so
// that one sync of quillet-backups makes all their names durable.
TEST_F(Backup, CopiesBothFilesIntoQuilletBackupsForTheOwnerOnly) {
  RunBackup b = RunBackup::make(*real, dir(), "add TEXT.TXT to RIN 3", kNow);
  const std::string folder = b.folder();
  EXPECT_EQ(folder, top() + "/000001_2025-12-23_19-40-12Z.");
  EXPECT_EQ(mode_of(top()), 0700u);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(top())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"000001_2025-12-23_19-40-12Z.INDIV2.DAT",
                                             "000001_2025-12-23_19-40-12Z.NOTES2.DAT",
                                             "000001_2025-12-23_19-40-12Z.manifest.txt"}));
  EXPECT_EQ(read_file(folder + "INDIV2.DAT"), "individuals");
  EXPECT_EQ(read_file(folder + "NOTES2.DAT"), "notes before");
  EXPECT_EQ(mode_of(folder + "INDIV2.DAT"), 0600u);
  EXPECT_EQ(mode_of(folder + "NOTES2.DAT"), 0600u);
  EXPECT_EQ(mode_of(folder + "manifest.txt"), 0600u);
  EXPECT_FALSE(fs::exists(folder + "NOTES2.BAK"));
  EXPECT_EQ(read_file(db.file("NOTES2.BAK")), "PAF's own backup");

  const std::string started = "started: " + local_time_text(kNow) + "\n";
  const std::string before = "quillet backup\nrun: add TEXT.TXT to RIN 3\n" + started +
                             "before: INDIV2.DAT 11 " + sha_of("individuals") + "\n" +
                             "before: NOTES2.DAT 12 " + sha_of("notes before") + "\n";
  EXPECT_EQ(read_file(folder + "manifest.txt"), before);

  // The after part goes into a file of its own: the manifest, which the
  // backup relies on, is never written over.
  write_file(db.file("NOTES2.DAT"), "notes after the run");
  b.finish(*real, kNow + 3);
  EXPECT_EQ(read_file(folder + "manifest.txt"), before);
  EXPECT_EQ(read_file(folder + "manifest-after.txt"),
            before + "after: INDIV2.DAT 11 " + sha_of("individuals") + "\n" +
                "after: NOTES2.DAT 19 " + sha_of("notes after the run") + "\n" +
                "finished: " + local_time_text(kNow + 3) + "\n");
  EXPECT_EQ(mode_of(folder + "manifest-after.txt"), 0600u);
  EXPECT_EQ(read_file(folder + "NOTES2.DAT"), "notes before");
}

// The after part is not synced: a power cut may leave its file cut short
// anywhere, or its length kept and its bytes lost. Only the whole of it,
// repeating the manifest's before part, is taken; anything else counts as
// no after part (undo then checks the files against the run's record).
TEST_F(Backup, AnAfterPartNotWholeCountsAsNone) {
  RunBackup b = RunBackup::make(*real, dir(), "run", kNow);
  write_file(db.file("NOTES2.DAT"), "notes after");
  b.finish(*real, kNow + 1);
  const std::string after = b.folder() + "manifest-after.txt";
  const std::string whole = read_file(after);
  auto taken = [&](const std::string& text) {
    write_file(after, text);
    const auto place = open_backups(*real, dir(), false);
    const std::vector<BackupFolder> f = backup_folders(*place.top, place.trust);
    EXPECT_EQ(f.size(), 1u);
    return !f.empty() && f[0].manifest && !f[0].manifest->after.empty();
  };
  EXPECT_TRUE(taken(whole));
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    EXPECT_FALSE(taken(whole.substr(0, cut))) << cut;
  }
  EXPECT_FALSE(taken(std::string(whole.size(), '\0')));
  std::string other = whole;
  other.replace(other.find("run: run"), 8, "run: two");
  EXPECT_FALSE(taken(other));
  EXPECT_TRUE(taken(whole));
}

// Fourteen backups made by a script within one second, with the clock set
// back between them, or beside folders that runs killed while copying left
// half-made: the five latest complete ones stay, in the order they were
// made, and the run's own is always one of them.
TEST_F(Backup, KeepsTheFiveLatestCompleteOnesWhateverTheClockDoes) {
  struct Case {
    const char* what;
    std::function<std::time_t(int)> clock;
    bool half_made;  // a half-made folder, newer than all, before each backup
  } cases[] = {
      {"all in one second", [](int) { return kNow; }, false},
      {"the clock set back each time", [](int i) { return kNow - 3600 * i; }, false},
      {"half-made ones in between", [](int i) { return kNow + i; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(top());
    std::vector<std::string> made;
    for (int i = 0; i < 14; ++i) {
      if (c.half_made && i > 0) {
        // Killed while copying: one copy and no manifest, in quillet-backups
        // or (an earlier version's) in a folder of its own.
        std::string cut = top() + "/" + folder_name(100 + i, kNow) + ".";
        if (i % 2 == 0) {
          cut.back() = '/';
          fs::create_directory(cut);
          ::chmod(cut.c_str(), 0700);
        }
        write_file(cut + "INDIV2.DAT", "indiv");
      }
      RunBackup b = RunBackup::make(*real, dir(), "run", c.clock(i));
      made.push_back(b.folder());
      ASSERT_TRUE(fs::exists(made.back() + "manifest.txt")) << i;
      b.finish(*real, c.clock(i));
    }
    std::vector<std::string> left;
    for (const std::string& name : folders())
      left.push_back(backup::backups_dir(dir()) + name + ".");
    EXPECT_EQ(left, std::vector<std::string>(made.end() - 5, made.end()));
  }
}

// A quillet-backups that someone else could write, that belongs to someone
// else or that is a link is refused before anything is written, with the
// command that makes it private.
TEST_F(Backup, RefusesAFolderSomeoneElseControls) {
  TempDir other;
  struct Case {
    const char* what;
    std::function<void()> prepare;
    const char* says;
    std::optional<std::uint32_t> user = std::nullopt;  // who runs it, if not who made it
  } cases[] = {
      {"writable by others", [&] { ::chmod(top().c_str(), 0777); },
       "is writable by others: make it private with chmod 700"},
      {"writable by its group", [&] { ::chmod(top().c_str(), 0770); },
       "is writable by others: make it private with chmod 700"},
      {"another user's", [&] { ASSERT_EQ(::chown(top().c_str(), 4242, 4242), 0); },
       "belongs to another user: move it away"},
      {"a link to a directory",
       [&] {
         fs::remove(top());
         fs::create_directory_symlink(other.path(), top());
       },
       "is a symbolic link: replace it with a directory of your own"},
      {"a file",
       [&] {
         fs::remove(top());
         write_file(top(), "");
       },
       "is not a directory: move it away"},
      {"run by another user than its owner", [] {}, "belongs to another user: move it away", 4242},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only root can give a folder to another user.
    if (std::string(c.what) == "another user's" && ::geteuid() != 0) continue;
    fs::remove_all(top());
    fs::create_directory(top());
    ::chmod(top().c_str(), 0700);
    c.prepare();
    testing::FaultyFileSystem faulty(*real);
    if (c.user) faulty.pretend_user(*c.user);
    try {
      RunBackup::make(faulty, dir(), "run", kNow);
      ADD_FAILURE() << "made a backup";
    } catch (const UntrustedBackups& e) {
      EXPECT_EQ(e.message(), "quillet-backups in " + db.str() + " " + c.says + ", then run again");
    }
    EXPECT_EQ(faulty.count(os::FileOp::make_directory), 0);
    EXPECT_TRUE(fs::is_empty(other.path()));
    if (fs::is_directory(top()) && !fs::is_symlink(top())) {
      EXPECT_TRUE(fs::is_empty(top()));
    }
    // Undo trusts it no more than a run does.
    EXPECT_THROW(undo_latest(faulty, dir()), UntrustedBackups);
  }
}

// Root, working on another user's database, uses that user's
// quillet-backups and gives what it makes there to that user.
TEST_F(Backup, RootUsesTheBackupsOfTheDatabasesOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  fs::create_directory(top());
  ::chmod(top().c_str(), 0700);
  ASSERT_EQ(::chown(db.str().c_str(), 4242, 4242), 0);
  ASSERT_EQ(::chown(top().c_str(), 4242, 4242), 0);
  RunBackup b = RunBackup::make(*real, dir(), "run", kNow);
  write_file(db.file("NOTES2.DAT"), "notes after");
  b.finish(*real, kNow + 1);
  // What root made there is that user's, whose own undo would trust it.
  for (const char* name : {"INDIV2.DAT", "NOTES2.DAT", "manifest.txt", "manifest-after.txt"}) {
    struct stat st {};
    ASSERT_EQ(::lstat((b.folder() + name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_uid, 4242u) << name;
    EXPECT_EQ(st.st_gid, 4242u) << name;
  }
  testing::FaultyFileSystem as_owner(*real);
  as_owner.pretend_user(4242);
  EXPECT_EQ(undo_latest(as_owner, dir()).outcome, UndoReport::Outcome::restored);
  EXPECT_EQ(read_file(db.file("NOTES2.DAT")), "notes before");
}

// Links planted among the backups lead nowhere: pruning removes a link
// itself and never what it points to, whether the link stands for a whole
// folder or for a backup's file.
TEST_F(Backup, PruningNeverFollowsALink) {
  TempDir other;
  write_file(other.file("INDIV2.DAT"), "another database");
  write_file(other.file("NOTES2.DAT"), "its notes");
  RunBackup::make(*real, dir(), "run", kNow);
  fs::create_directory_symlink(other.path(), top() + "/000000_2000-01-01_00-00-00Z");
  const std::string first = top() + "/" + folders().back() + ".";
  fs::remove(first + "NOTES2.DAT");
  fs::create_symlink(other.file("NOTES2.DAT"), first + "NOTES2.DAT");
  for (int i = 0; i < 6; ++i) RunBackup::make(*real, dir(), "run", kNow).finish(*real, kNow);
  EXPECT_FALSE(fs::exists(fs::symlink_status(first + "NOTES2.DAT")));
  EXPECT_FALSE(fs::exists(first + "manifest.txt"));
  EXPECT_TRUE(fs::is_symlink(top() + "/000000_2000-01-01_00-00-00Z"));
  EXPECT_EQ(read_file(other.file("INDIV2.DAT")), "another database");
  EXPECT_EQ(read_file(other.file("NOTES2.DAT")), "its notes");
}

// A manifest is named only once it is whole, so a folder whose manifest
// no longer reads is no backup cut short: its copies may be all there is
// of the files before that run. Pruning keeps it, however many runs follow.
TEST_F(Backup, PruningKeepsABackupWhoseManifestWasDamaged) {
  RunBackup::make(*real, dir(), "run", kNow);
  const std::string first = top() + "/" + folders().back() + ".";
  write_file(first + "manifest.txt", read_file(first + "manifest.txt") + "damage");
  for (int i = 0; i < 7; ++i) RunBackup::make(*real, dir(), "run", kNow).finish(*real, kNow);
  EXPECT_EQ(read_file(first + "NOTES2.DAT"), "notes before");
  EXPECT_EQ(read_file(first + "INDIV2.DAT"), "individuals");
}

TEST_F(Backup, OneThatCannotBeMadeLeavesNothingBehind) {
  struct Case {
    os::FileOp op;
    int nth;
  } cases[] = {
      {os::FileOp::make_directory, 1},                           // quillet-backups itself
      {os::FileOp::open, 3},                                     // the first copy's file
      {os::FileOp::write, 1},                                    // copying INDIV2.DAT
      {os::FileOp::write, 2},                                    // copying NOTES2.DAT
      {os::FileOp::sync, 2},           {os::FileOp::rename, 1},  // the manifest
  };
  for (const Case& c : cases) {
    testing::FaultyFileSystem faulty(*real);
    faulty.fail(c.op, c.nth, ENOSPC);
    EXPECT_THROW(RunBackup::make(faulty, dir(), "run", kNow), os::FileError)
        << os::op_name(c.op) << " " << c.nth;
    EXPECT_TRUE(folders().empty()) << os::op_name(c.op) << " " << c.nth;
    EXPECT_EQ(read_file(db.file("NOTES2.DAT")), "notes before");
  }
  fs::remove(db.file("NOTES2.DAT"));
  EXPECT_THROW(RunBackup::make(*real, dir(), "run", kNow), os::FileError);
}

TEST_F(Backup, TwoNamesThatDifferOnlyInCaseAreRefused) {
  write_file(db.file("indiv2.dat"), "another INDIV2.DAT");
  try {
    RunBackup::make(*real, dir(), "run", kNow);
    ADD_FAILURE() << "made a backup";
  } catch (const os::FileError& e) {
    EXPECT_NE(e.reason().find(db.str() + " holds both INDIV2.DAT and indiv2.dat"),
              std::string::npos)
        << e.what();
  }
  EXPECT_NE(write_refusal(*real, dir(), db.str()).find("holds both INDIV2.DAT and indiv2.dat"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(top()));
}

// The outcome of an undo after the backup was made (`finishing`: finished)
// by a program killed at its nth operation, then a power loss; false once
// the program had fewer operations than that and was not killed.
bool Backup::cut_at(Loss loss, bool finishing, int nth, UndoReport::Outcome& outcome) {
  fs::remove_all(top());
  write_file(db.file("NOTES2.DAT"), "notes before");
  testing::FaultyFileSystem faulty(*real);
  faulty.remember_syncs();
  if (loss == Loss::writes_and_names) faulty.forget_directory_entries();
  faulty.skip_device_syncs();
  std::optional<RunBackup> b;
  if (finishing) {
    b = RunBackup::make(faulty, dir(), "run", kNow);
    write_file(db.file("NOTES2.DAT"), "notes after");
  }
  faulty.kill_at(nth);
  try {
    if (finishing) {
      b->finish(faulty, kNow + 1);
    } else {
      b = RunBackup::make(faulty, dir(), "run", kNow);
    }
  } catch (const os::FileError&) {
  }
  const bool killed = faulty.killed();
  faulty.crash();
  outcome = undo_latest(*real, dir()).outcome;
  return killed;
}

// A program killed at any point while it makes the backup or records the
// run's end, on a machine that then loses its power and with it every write
// not synced and, on some file systems, every name in a directory not
// synced: the backup is whole or is no backup at all (a half-made folder,
// which nothing uses and the next run removes). Once made, it is whole
// after any crash. Once finished, undo can use it; a power loss may take
// back the after part, which is not synced, and leave the manifest of a
// run that recorded no end (undo then asks the run's record, which this
// test has none of), and never less.
TEST_F(Backup, AKillOrCrashAtAnyPointLeavesAWholeBackupOrNone) {
  using Outcome = UndoReport::Outcome;
  for (const Loss loss : {Loss::writes_and_names, Loss::writes}) {
    for (const bool finishing : {false, true}) {
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE(std::string(loss == Loss::writes ? "names kept, " : "names lost, ") +
                     (finishing ? "finish, cut at " : "make, cut at ") + std::to_string(nth));
        ASSERT_LT(nth, 200) << "the backup never ended";
        Outcome r{};
        const bool cut = cut_at(loss, finishing, nth, r);
        // Cut short, a backup being made is whole or none; finished, it
        // is whole, and only a power loss of names can take back its end.
        const std::vector<Outcome> allowed =
            finishing ? std::vector{Outcome::restored, Outcome::unfinished}
                      : (cut ? std::vector{Outcome::no_backup, Outcome::restored}
                             : std::vector{Outcome::restored});  // already as the backup holds
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), r), allowed.end())
            << static_cast<int>(r);
        EXPECT_EQ(read_file(db.file("INDIV2.DAT")), "individuals");
        if (!cut) break;
      }
    }
  }
}

}  // namespace
}  // namespace quillet::backup

namespace quillet::backup {
namespace {

// A device that loses one bit of every manifest it is given to write and
// says nothing: the write, the sync and the rename all succeed.
class LyingFile : public os::BorrowedFile {
 public:
  explicit LyingFile(std::unique_ptr<os::File> real)
      : BorrowedFile(*real), real_(std::move(real)) {}
  void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    std::vector<std::uint8_t> lost(bytes.begin(), bytes.end());
    if (lost.size() > 3) lost[lost.size() - 3] ^= 1;
    os::BorrowedFile::write_at(offset, lost);
  }
  void close() override { real_->close(); }

 private:
  std::unique_ptr<os::File> real_;
};

class LyingDirectory : public os::Directory {
 public:
  explicit LyingDirectory(std::unique_ptr<os::Directory> real) : real_(std::move(real)) {}
  const std::string& path() const override { return real_->path(); }
  os::EntryStatus status() override { return real_->status(); }
  os::EntryStatus status(const std::string& name) override { return real_->status(name); }
  std::vector<std::string> list() override { return real_->list(); }
  std::unique_ptr<os::Directory> open_directory(const std::string& name) override {
    return std::make_unique<LyingDirectory>(real_->open_directory(name));
  }
  std::unique_ptr<os::File> open(const std::string& name, os::OpenMode mode) override {
    auto file = real_->open(name, mode);
    if (!name.ends_with(std::string(kManifestName) + ".new")) return file;
    return std::make_unique<LyingFile>(std::move(file));
  }
  void make_directory(const std::string& name, unsigned mode) override {
    real_->make_directory(name, mode);
  }
  void remove(const std::string& name) override { real_->remove(name); }
  void remove_directory(const std::string& name) override { real_->remove_directory(name); }
  void rename(const std::string& from, const std::string& to) override { real_->rename(from, to); }
  void sync() override { real_->sync(); }
  void set_owner(const std::string& name, std::uint32_t owner, std::uint32_t group) override {
    real_->set_owner(name, owner, group);
  }

 private:
  std::unique_ptr<os::Directory> real_;
};

class LyingDevice : public os::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::unique_ptr<os::Directory> open_directory(const std::string& path) override {
    return std::make_unique<LyingDirectory>(ForwardingFileSystem::open_directory(path));
  }
};

// A new backup is read back and proved before any older one gives way to
// it: one whose manifest does not read back as written is removed, the
// run is refused, and every older backup stays.
TEST_F(Backup, NothingIsPrunedForABackupThatDoesNotReadBackAsMade) {
  for (int i = 0; i < 3; ++i) RunBackup::make(*real, dir(), "run", kNow);
  const std::vector<std::string> before = folders();
  LyingDevice lying(*real);
  EXPECT_THROW(RunBackup::make(lying, dir(), "run", kNow, RunBackup::Durable::now, Keep{1, false}),
               os::FileError);
  EXPECT_EQ(folders(), before);
  RunBackup::make(*real, dir(), "run", kNow, RunBackup::Durable::now, Keep{1, false})
      .finish(*real, kNow);
  EXPECT_EQ(folders().size(), 1u);
}

// Older backups go only when a run ends: one cut short (killed, or failed
// before its end) keeps them all, so that what it was doing, an undo of an
// older run's lines among them, can still be finished or undone.
TEST_F(Backup, OnlyARunThatEndsPrunes) {
  for (int i = 0; i < 5; ++i) RunBackup::make(*real, dir(), "run", kNow).finish(*real, kNow);
  const std::vector<std::string> five = folders();
  const RunBackup cut_short = RunBackup::make(*real, dir(), "run", kNow);
  EXPECT_EQ(folders().size(), 6u);
  RunBackup::make(*real, dir(), "run", kNow).finish(*real, kNow);
  const std::vector<std::string> left = folders();
  ASSERT_EQ(left.size(), 5u);
  EXPECT_EQ(left.front(), five[2]);  // the two oldest went, the one cut short stayed
}

}  // namespace
}  // namespace quillet::backup

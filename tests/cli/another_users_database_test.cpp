// Root (or anyone but the owner) working on another user's database does
// only what that user could do: it follows no link the user put in the
// database's folder, so the user cannot make root's undo or add write a
// file of root's, nor make root copy a file only root may read into the
// user's notes. With no link in it, root's run works as the owner's.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "backup/backup_folders.h"
#include "backup/manifest.h"
#include "backup/sha256.h"
#include "backup/undo.h"
#include "cli/command_run.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kUser = 4242;  // no one's: the owner of the database
const std::string kSecret = "root's own bytes";
const std::string kText = "A LINE\r\n";

// A database folder of the user beside a file only root may read.
struct Place {
  TempDir top;
  std::string db() const { return top.file("db"); }
  std::string file(const std::string& name) const { return db() + "/" + name; }
  std::string secret() const { return top.file("secret"); }
  Place() {
    ::chmod(top.str().c_str(), 0755);
    write_file(secret(), kSecret);
    ::chmod(secret().c_str(), 0600);
    fs::create_directory(db());
    ::chmod(db().c_str(), 0700);
    ::chown(db().c_str(), kUser, kUser);
  }
};

PafFixture database() {
  PafFixture db;
  db.individual("SMITH", "John").notes({"old"});
  db.individual("JONES", "Mary");
  return db;
}

enum class AsUser { done, failed, cannot };

// Runs `work` as the user, in a child process: what the user may do.
AsUser as_user(const std::function<bool()>& work) {
  const pid_t child = ::fork();
  if (child < 0) return AsUser::failed;
  if (child == 0) {
    if (::setresgid(kUser, kUser, kUser) != 0 || ::setresuid(kUser, kUser, kUser) != 0) _exit(3);
    ::umask(077);
    _exit(work() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return AsUser::failed;
  if (WEXITSTATUS(status) == 3) return AsUser::cannot;
  return WEXITSTATUS(status) == 0 ? AsUser::done : AsUser::failed;
}

// The user makes the database and the text in it, then does `plant`.
AsUser made_by_the_user(const Place& p, const std::function<bool()>& plant) {
  return as_user([&] {
    database().write(p.db());
    write_file(p.file("NEW.TXT"), kText);
    return plant();
  });
}

// The path of the database's one backup, which its files' names go on
// from (its ID and a dot, in quillet-backups).
std::string only_backup(const Place& p) {
  for (const auto& e : fs::directory_iterator(p.file(backup::kBackupsFolder))) {
    const std::string path = e.path().string();
    return path.substr(0, path.find('.', path.find_last_of('/')) + 1);
  }
  return {};
}

std::string digest(const std::string& s) {
  return backup::to_hex(
      backup::sha256({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}));
}

// The attack on undo: after one run of their own, the user links
// NOTES2.DAT to root's file, puts a payload in the backup's copy with a
// manifest to match, and an undo journal, which asks no after part.
TEST(AnotherUsersDatabase, RootsUndoWritesNothingThroughALink) {
  Place p;
  const std::string payload = "the user's payload";
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  const AsUser made = made_by_the_user(p, [&] {
    if (run_cli({"add", p.db(), p.file("NEW.TXT"), "--rin", "2", "--yes"}).status != 0) {
      return false;
    }
    const std::string folder = only_backup(p);
    write_file(folder + "NOTES2.DAT", payload);
    // The manifest heads the run's record; the user puts one alone in
    // its place.
    const std::string record = read_file(folder + backup::kManifestAndRecordName);
    std::optional<backup::Manifest> m =
        backup::parse_manifest(record.substr(0, record.find("quillet run record")));
    if (!m) return false;
    m->before["NOTES2.DAT"] = {payload.size(), digest(payload)};
    fs::remove(folder + backup::kManifestAndRecordName);
    write_file(folder + "manifest.txt", backup::format_manifest(*m));
    write_file(folder + backup::kUndoJournal, "under way\n");
    fs::remove(p.file("NOTES2.DAT"));
    fs::create_symlink(p.secret(), p.file("NOTES2.DAT"));
    return true;
  });
  if (made == AsUser::cannot) GTEST_SKIP() << "this process cannot become another user here";
  ASSERT_EQ(made, AsUser::done);
  const CommandResult r = run_cli({"undo", p.db()});
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out.find("Put back"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("NOTES2.DAT is a symbolic link in a folder another user controls"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read_file(p.secret()), kSecret);
}

// The attack on add: a data file or the text linked to root's file. Root's
// add refuses it, naming it, and writes nothing; with no link in the
// folder it adds the text as the owner's run would, and the files stay the
// owner's.
TEST(AnotherUsersDatabase, RootsAddFollowsNoLinkAndWorksWhenThereIsNone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  struct Case {
    const char* what;
    const char* linked;  // the name linked to root's file; null: none
  } cases[] = {
      {"NOTES2.DAT linked to root's file", "NOTES2.DAT"},
      {"INDIV2.DAT linked to root's file", "INDIV2.DAT"},
      {"the text linked to root's file", "NEW.TXT"},
      {"nothing linked", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Place p;
    const AsUser made = made_by_the_user(p, [&] {
      if (c.linked == nullptr) return true;
      fs::remove(p.file(c.linked));
      fs::create_symlink(p.secret(), p.file(c.linked));
      return true;
    });
    if (made == AsUser::cannot) GTEST_SKIP() << "this process cannot become another user here";
    ASSERT_EQ(made, AsUser::done);
    const std::string notes = read_file(p.file("NOTES2.DAT"));
    const CommandResult r = run_cli({"add", p.db(), p.file("NEW.TXT"), "--rin", "2", "--yes"});
    EXPECT_EQ(read_file(p.secret()), kSecret);
    if (c.linked == nullptr) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(read_file(p.file("NOTES2.DAT")), notes);
      struct stat st {};
      ASSERT_EQ(::stat(p.file("NOTES2.DAT").c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, kUser);
      continue;
    }
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(std::string(c.linked) + " is a symbolic link in a folder another user "
                                                 "controls, where quillet follows no link"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(p.file("NOTES2.DAT")), notes);
  }
}

// Root's first run on the user's database makes quillet-backups there:
// it and all it holds are the user's, so that the user's own runs trust
// it and the user can undo root's run.
TEST(AnotherUsersDatabase, RootsFirstBackupIsTheUsersAndTheUserCanUndoIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  Place p;
  const AsUser made = made_by_the_user(p, [] { return true; });
  if (made == AsUser::cannot) GTEST_SKIP() << "this process cannot become another user here";
  ASSERT_EQ(made, AsUser::done);
  const std::string notes = read_file(p.file("NOTES2.DAT"));
  const CommandResult r = run_cli({"add", p.db(), p.file("NEW.TXT"), "--rin", "2", "--yes"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const auto& e : fs::recursive_directory_iterator(p.file(backup::kBackupsFolder))) {
    struct stat st {};
    ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser) << e.path();
  }
  struct stat top {};
  ASSERT_EQ(::lstat(p.file(backup::kBackupsFolder).c_str(), &top), 0);
  EXPECT_EQ(top.st_uid, kUser);
  EXPECT_EQ(as_user([&] { return run_cli({"undo", p.db()}).status == 0; }), AsUser::done);
  EXPECT_EQ(read_file(p.file("NOTES2.DAT")), notes);
}

}  // namespace
}  // namespace quillet::testing

// Backups and run records on users' disks in the layout of earlier
// versions (a folder of its own for each backup, manifest.txt with its
// after part, run-record.txt beside it) are listed, verified, logged,
// undone, taken out by undo --run and resumed as ever, beside those of
// today's layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backup/backup_folders.h"
#include "cli/command_run.h"
#include "support/earlier_layout.h"
#include "support/faulty_file_system.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

namespace fs = std::filesystem;

void write_database(const std::string& dir) {
  PafFixture db;
  db.individual("ONE");
  db.individual("TWO").notes({"first", "second"});
  db.individual("THREE").notes({std::string(200, 't')});
  db.write(dir);
  write_file(dir + "/ONE.TXT", "alpha\r\n" + std::string(300, 'r') + "\r\n");
  write_file(dir + "/TWO.TXT", "later\r\n");
}

int add(const std::string& dir, const std::string& text, const std::string& rins) {
  return run_cli({"add", dir, dir + "/" + text, "--rins", rins, "--yes"}).status;
}

// The IDs of the backups, oldest first.
std::vector<std::string> folders(const std::string& dir) {
  const auto real = os::make_posix_file_system(".");
  return backup::backup_folders(*real, dir + "/");
}

std::string both_files(const std::string& dir) {
  return read_file(dir + "/INDIV2.DAT") + read_file(dir + "/NOTES2.DAT");
}

TEST(EarlierLayout, ItsBackupsAreListedVerifiedLoggedTakenOutAndUndone) {
  TempDir dir;
  write_database(dir.str());
  const std::string before = both_files(dir.str());
  ASSERT_EQ(add(dir.str(), "ONE.TXT", "1-3"), 0);
  const std::string after_one = both_files(dir.str());
  ASSERT_EQ(add(dir.str(), "TWO.TXT", "1,2"), 0);
  const std::string after_two = both_files(dir.str());
  const std::vector<std::string> ids = folders(dir.str());
  ASSERT_EQ(ids.size(), 2u);
  for (const std::string& id : ids) to_earlier_layout(dir.file("quillet-backups"), id);
  ASSERT_TRUE(fs::is_directory(dir.file("quillet-backups/" + ids[0])));
  ASSERT_TRUE(fs::exists(dir.file("quillet-backups/" + ids[0] + "/run-record.txt")));

  const CommandResult listed = run_cli({"backups", dir.str()});
  EXPECT_EQ(listed.status, 0) << listed.err;
  const CommandResult verified = run_cli({"verify", dir.str()});
  EXPECT_EQ(verified.status, 0) << verified.err;
  const CommandResult logged = run_cli({"log", dir.str()});
  EXPECT_EQ(logged.status, 0) << logged.err;
  for (const std::string& id : ids) {
    EXPECT_NE(listed.out.find(id + "  "), std::string::npos) << listed.out;
    EXPECT_NE(verified.out.find(id + ": sound"), std::string::npos) << verified.out;
    EXPECT_NE(logged.out.find(id), std::string::npos) << logged.out;
  }
  EXPECT_NE(listed.out.find(" complete "), std::string::npos) << listed.out;

  // The first run taken out, from its record of the earlier layout; undo
  // puts back the files before that, then before each run in turn.
  TempDir only_two;
  write_database(only_two.str());
  ASSERT_EQ(add(only_two.str(), "TWO.TXT", "1,2"), 0);
  const CommandResult out = run_cli({"undo", dir.str(), "--run", ids[0]});
  ASSERT_EQ(out.status, 0) << out.out << out.err;
  EXPECT_EQ(all_notes(dir.str()), all_notes(only_two.str()));
  for (const std::string& expected : {after_two, after_one, before}) {
    const CommandResult r = run_cli({"undo", dir.str()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(both_files(dir.str()), expected) << r.out;
  }
}

// A run killed after its first individuals, its folder then in the
// earlier layout: resume gives the others the text, once (at the first
// few points where the kill leaves some to do).
TEST(EarlierLayout, ARunCutShortIsResumed) {
  TempDir whole;
  write_database(whole.str());
  ASSERT_EQ(add(whole.str(), "ONE.TXT", "1-3"), 0);
  const std::vector<Lines> done = all_notes(whole.str());
  int resumed = 0;
  for (int nth = 1; nth < 400 && resumed < 4; ++nth) {
    SCOPED_TRACE("killed at " + std::to_string(nth));
    TempDir cut;
    write_database(cut.str());
    const std::vector<Lines> notes_before = all_notes(cut.str());
    const auto real = os::make_posix_file_system(".");
    FaultyFileSystem faulty(*real);
    faulty.kill_at(nth);
    run_cli(faulty, {"add", cut.str(), cut.file("ONE.TXT"), "--rins", "1-3", "--yes"});
    if (!faulty.killed()) break;
    const std::vector<Lines> notes = all_notes(cut.str());
    if (notes == notes_before || notes == done) continue;
    const std::vector<std::string> ids = folders(cut.str());
    ASSERT_EQ(ids.size(), 1u);
    to_earlier_layout(cut.file("quillet-backups"), ids[0]);
    const CommandResult r = run_cli({"resume", cut.str()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(all_notes(cut.str()), done) << r.out;
    ++resumed;
  }
  EXPECT_GT(resumed, 0);
}

}  // namespace
}  // namespace quillet::testing

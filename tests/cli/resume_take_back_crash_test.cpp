// quillet resume takes back the blocks a killed run reserved for the
// individuals it did not reach, and then records its own run as starting
// from the files so taken back. A crash at every sync of the resume,
// keeping any subset of the writes not yet synced, leaves a database that
// is sound and that a second resume finishes: everyone of the run then
// holds the text exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/command_run.h"
#include "os/file_error.h"
#include "support/faulty_file_system.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

using os::FileOp;
namespace fs = std::filesystem;

// RIN 1 without notes, RIN 2 with a short note, RIN 3 with a block of
// its own; the text needs new blocks for each, all reserved by the first.
void write_database(const std::string& dir) {
  PafFixture db;
  db.individual("ONE");
  db.individual("TWO").notes({"first"});
  db.individual("THREE").notes({std::string(200, 't')});
  db.write(dir);
  write_file(dir + "/TEXT.TXT", std::string(300, 'r') + "\r\n");
}

std::vector<std::string> add_args(const std::string& dir) {
  return {"add", dir, dir + "/TEXT.TXT", "--all", "--yes", "--no-backup"};
}

// The database in `dir`, then the run on it killed at operation `kill`:
// what it wrote stays, nothing after it. False when the run ended first.
bool run_killed(const TempDir& dir, int kill) {
  write_database(dir.str());
  const auto real = os::make_posix_file_system(".");
  FaultyFileSystem faulty(*real);
  faulty.skip_device_syncs();
  faulty.kill_at(kill);
  return run_cli(faulty, add_args(dir.str())).status != 0;
}

void copy_dir(const fs::path& from, const fs::path& to) {
  for (const auto& entry : fs::directory_iterator(from)) {
    fs::copy(entry.path(), to / entry.path().filename());
  }
}

TEST(ResumeTakeBackCrash, ACrashAtEverySyncOfAResumeLeavesOneThatASecondResumeFinishes) {
  TempDir whole;
  write_database(whole.str());
  ASSERT_EQ(run_cli(add_args(whole.str())).status, 0);
  const std::vector<Lines> after = all_notes(whole.str());
  std::vector<Lines> before;
  {
    TempDir untouched;
    write_database(untouched.str());
    before = all_notes(untouched.str());
  }

  int take_backs = 0;
  for (int kill = 1;; ++kill) {
    SCOPED_TRACE("run killed at operation " + std::to_string(kill));
    ASSERT_LT(kill, 300) << "the run never ended";
    // The run killed: what it wrote stays, nothing after it.
    TempDir killed;
    if (!run_killed(killed, kill)) break;  // the run ended
    const std::string notes_killed = read_file(killed.str() + "/NOTES2.DAT");

    for (int nth = 1;; ++nth) {
      SCOPED_TRACE("resume crashed at sync " + std::to_string(nth));
      ASSERT_LT(nth, 100) << "the resume never ended";
      TempDir cut;
      copy_dir(killed.path(), cut.path());
      const auto real = os::make_posix_file_system(".");
      FaultyFileSystem faulty(*real);
      faulty.skip_device_syncs();
      faulty.remember_syncs();
      faulty.fail_from(FileOp::sync, nth);
      const bool ended = run_cli(faulty, {"resume", cut.str()}).status == 0;
      faulty.clear_failure();
      if (nth == 1 && read_file(cut.str() + "/NOTES2.DAT").size() < notes_killed.size()) {
        ++take_backs;
      }

      for (const auto& keep : kept_subsets(faulty.unsynced().size())) {
        faulty.crash(keep);
        TempDir again;
        copy_dir(cut.path(), again.path());
        ASSERT_EQ(check_database(again.str()), std::vector<std::string>{});
        const CommandResult resumed = run_cli({"resume", again.str()});
        ASSERT_EQ(resumed.status, 0) << resumed.out << resumed.err;
        if (resumed.out.starts_with("Nothing to resume") && all_notes(again.str()) != after) {
          // Killed before the run recorded anything: it wrote no notes.
          ASSERT_EQ(all_notes(again.str()), before);
          ASSERT_EQ(run_cli(add_args(again.str())).status, 0);
        }
        ASSERT_EQ(all_notes(again.str()), after) << resumed.out << resumed.err;
        ASSERT_EQ(check_database(again.str()), std::vector<std::string>{});
      }
      if (ended) break;
    }
  }
  EXPECT_GT(take_backs, 0) << "no resume took back reserved blocks";
}

// A resume of a run without a backup puts its own record in the place of
// the one it resumes, beside the database. Killed at any operation, as
// killed or with what was not synced lost (names in the folder included),
// a resume leaves a record that a second resume finishes from: the
// earlier record stays until the new one is durable.
TEST(ResumeTakeBackCrash, AResumeKilledAtAnyOperationLeavesARecordToResume) {
  TempDir whole;
  write_database(whole.str());
  ASSERT_EQ(run_cli(add_args(whole.str())).status, 0);
  const std::vector<Lines> after = all_notes(whole.str());

  // The run killed at the first operation of each state it leaves: its
  // record in place, and each number of individuals holding the text.
  std::vector<std::vector<Lines>> seen;
  int resumed_states = 0;
  for (int kill = 1;; ++kill) {
    ASSERT_LT(kill, 300) << "the run never ended";
    TempDir killed;
    if (!run_killed(killed, kill)) break;  // the run ended
    const std::vector<Lines> state = all_notes(killed.str());
    if (!fs::exists(killed.path() / "quillet-run-record.txt") || state == after ||
        std::find(seen.begin(), seen.end(), state) != seen.end()) {
      continue;
    }
    seen.push_back(state);
    ++resumed_states;
    SCOPED_TRACE("run killed at operation " + std::to_string(kill));

    bool ended = false;
    for (int nth = 1; !ended; ++nth) {
      SCOPED_TRACE("resume killed at operation " + std::to_string(nth));
      ASSERT_LT(nth, 300) << "the resume never ended";
      for (const bool power_lost : {false, true}) {
        SCOPED_TRACE(power_lost ? "with the power lost" : "as killed");
        TempDir cut;
        copy_dir(killed.path(), cut.path());
        const auto real = os::make_posix_file_system(".");
        FaultyFileSystem faulty(*real);
        faulty.skip_device_syncs();
        faulty.remember_syncs();
        faulty.forget_directory_entries();
        faulty.kill_at(nth);
        run_cli(faulty, {"resume", cut.str()});
        if (!faulty.killed()) {
          ended = true;  // the resume ended
          break;
        }
        if (power_lost) faulty.crash();
        ASSERT_EQ(check_database(cut.str()), std::vector<std::string>{});
        FaultyFileSystem quick(*real);
        quick.skip_device_syncs();
        const CommandResult resumed = run_cli(quick, {"resume", cut.str()});
        ASSERT_EQ(resumed.status, 0) << resumed.out << resumed.err;
        ASSERT_EQ(all_notes(cut.str()), after) << resumed.out << resumed.err;
      }
    }
  }
  EXPECT_GT(resumed_states, 1) << "no run was killed with the text given to some";
}

}  // namespace
}  // namespace quillet::testing

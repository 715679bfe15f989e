// quillet resume after quillet undo DIR --run ID was cut short: killed at
// every operation in turn and then cut off by a power loss that keeps any
// subset of the unsynced writes and forgets the names not synced, resume
// leaves each individual as the whole undo leaves it, in a sound
// database, and two undos then give back the files as they were before
// the undo; a failing call or a kill anywhere in the resume itself leaves
// it to be resumed again. Files changed since the stop in a way the
// undo's record does not account for are refused with nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_run.h"
#include "paf/file_error.h"
#include "support/faulty_file_system.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

using paf::FileOp;
namespace fs = std::filesystem;

// RIN 1 without notes (the run made its chain), RIN 2 ending in a first
// half, RIN 3 in a second half, RIN 4 filling its block (the run's lines
// begin in a block of their own); a later run gives RINs 1, 2 and 4
// lines after the run's.
void two_runs(const std::string& dir) {
  PafFixture db;
  db.individual("ONE");
  db.individual("TWO").notes({"first", "second"});
  db.individual("THREE").notes({std::string(200, 't')});
  db.individual("FOUR").notes({std::string(252, 'z')});
  db.write(dir);
  write_file(dir + "/ONE.TXT", "alpha\r\n" + std::string(300, 'r') + "\r\n");
  write_file(dir + "/TWO.TXT", "later\r\n");
  ASSERT_EQ(run_cli({"add", dir, dir + "/ONE.TXT", "--rins", "1-4", "--yes"}).status, 0);
  ASSERT_EQ(run_cli({"add", dir, dir + "/TWO.TXT", "--rins", "1,2,4", "--yes"}).status, 0);
}

std::vector<std::string> undo_args(const std::string& dir) {
  return {"undo", dir, "--run", "1"};
}

struct Files {
  std::string indiv;
  std::string notes;
  bool operator==(const Files&) const = default;
};
void PrintTo(const Files& f, std::ostream* os) {
  *os << f.indiv.size() << " + " << f.notes.size() << " bytes";
}
Files files_in(const std::string& dir) {
  return {read_file(dir + "/INDIV2.DAT"), read_file(dir + "/NOTES2.DAT")};
}

// A copy of the whole data directory, backups included, modes kept.
void copy_dir(const fs::path& from, const fs::path& to) {
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::permissions(to, fs::status(from).permissions());
  for (const auto& e : fs::recursive_directory_iterator(from)) {
    fs::permissions(to / fs::relative(e.path(), from), e.status().permissions());
  }
}

struct Expected {
  std::vector<Lines> after;  // every individual as the whole undo leaves it
  Files before;              // the files before the undo
};

// Resume finishes what a stop left in `dir`: everyone as after the whole
// undo, `quillet check` clean (blocks reached by no chain are no fault),
// and two undos give back the files as they were before the undo (the
// first puts back the resume, the second the undo cut short).
void expect_resume_finishes(const std::string& dir, const Expected& e) {
  const Files stopped = files_in(dir);
  const CommandResult r = run_cli({"resume", dir});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  if (r.out.starts_with("Nothing to resume")) {
    // Stopped before the undo recorded anything (it wrote nothing), or
    // once it had recorded its end.
    if (stopped == e.before) {
      ASSERT_EQ(run_cli(undo_args(dir)).status, 0);
    }
    EXPECT_EQ(all_notes(dir), e.after);
    return;
  }
  EXPECT_TRUE(r.out.starts_with("Resuming the undo of the lines of run 000001_")) << r.out;
  EXPECT_EQ(all_notes(dir), e.after) << r.out << r.err;
  EXPECT_EQ(check_database(dir), std::vector<std::string>{});
  const CommandResult check = run_cli({"check", dir});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  const CommandResult first = run_cli({"undo", dir});
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  if (r.out.find("nobody is left to do") == std::string::npos) {
    EXPECT_EQ(files_in(dir), stopped) << first.out;
    const CommandResult second = run_cli({"undo", dir});
    ASSERT_EQ(second.status, 0) << second.out << second.err;
  }
  EXPECT_EQ(files_in(dir), e.before);
}

Expected whole_undo() {
  TempDir whole;
  two_runs(whole.str());
  Expected e;
  e.before = files_in(whole.str());
  EXPECT_EQ(run_cli(undo_args(whole.str())).status, 0);
  e.after = all_notes(whole.str());
  return e;
}

TEST(UndoRunResume, AfterAKillAndAPowerLossAnywhereResumeFinishesTheUndo) {
  const Expected e = whole_undo();
  for (int nth = 1;; ++nth) {
    ASSERT_LT(nth, 400) << "the undo never ended";
    bool ended = false;
    for (std::size_t subset = 0;; ++subset) {
      SCOPED_TRACE("killed at " + std::to_string(nth) + ", subset " + std::to_string(subset));
      TempDir cut;
      two_runs(cut.str());
      const auto real = paf::make_posix_file_system(".");
      FaultyFileSystem faulty(*real);
      faulty.skip_device_syncs();
      faulty.remember_syncs();
      faulty.forget_directory_entries();
      faulty.kill_at(nth);
      run_cli(faulty, undo_args(cut.str()));
      ended = !faulty.killed();
      const auto subsets = kept_subsets(faulty.unsynced().size());
      faulty.crash(subsets[subset]);
      TempDir copy;
      copy_dir(cut.path(), copy.path());
      ASSERT_EQ(check_database(copy.str()), std::vector<std::string>{});
      expect_resume_finishes(copy.str(), e);
      if (HasFatalFailure() || subset + 1 == subsets.size()) break;
    }
    if (HasFatalFailure()) return;
    if (ended) break;
  }
}

// The undo stopped by a failing write after it took the lines out of
// RIN 1 only: its record has no end, and RINs 2 to 4 are still to do.
void undo_cut_short(const std::string& dir) {
  two_runs(dir);
  const auto real = paf::make_posix_file_system(".");
  for (int nth = 1; nth < 200; ++nth) {
    TempDir probe;
    copy_dir(dir, probe.path());
    FaultyFileSystem faulty(*real);
    faulty.fail(FileOp::write, nth);
    const CommandResult r = run_cli(faulty, undo_args(probe.str()));
    if (r.out.find("RIN 1: took out") != std::string::npos) {
      ASSERT_EQ(r.status, 2) << r.out << r.err;
      ASSERT_EQ(r.out.find("RIN 2: took out"), std::string::npos) << r.out;
      fs::remove_all(dir);
      copy_dir(probe.path(), dir);
      return;
    }
  }
  FAIL() << "no failing write stopped the undo after RIN 1";
}

TEST(UndoRunResume, AFailingCallOrAKillAnywhereInTheResumeLeavesItToBeResumedAgain) {
  const Expected e = whole_undo();
  TempDir stopped;
  undo_cut_short(stopped.str());
  ASSERT_FALSE(HasFatalFailure());
  struct Cut {
    const char* what;
    bool kill;
    FileOp op;
  } cuts[] = {
      {"a failing write", false, FileOp::write},
      {"a failing sync", false, FileOp::sync},
      {"a kill", true, FileOp::write},
  };
  for (const Cut& c : cuts) {
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(nth));
      ASSERT_LT(nth, 400) << "the resume never ended";
      TempDir cut;
      copy_dir(stopped.path(), cut.path());
      const auto real = paf::make_posix_file_system(".");
      FaultyFileSystem faulty(*real);
      faulty.skip_device_syncs();
      faulty.remember_syncs();
      if (c.kill) {
        faulty.kill_at(nth);
      } else {
        faulty.fail(c.op, nth);
      }
      const CommandResult r = run_cli(faulty, {"resume", cut.str()});
      if (c.kill ? !faulty.killed() : faulty.failure_pending()) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(all_notes(cut.str()), e.after);
        break;
      }
      faulty.clear_failure();
      faulty.crash([](std::size_t) { return true; });
      const CommandResult again = run_cli({"resume", cut.str()});
      ASSERT_EQ(again.status, 0) << r.out << r.err << again.out << again.err;
      EXPECT_EQ(all_notes(cut.str()), e.after) << again.out;
      EXPECT_EQ(check_database(cut.str()), std::vector<std::string>{});
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace quillet::testing

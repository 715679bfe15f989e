// quillet add with its backup, killed at every operation in turn and then
// cut off by a power loss that keeps any subset of the writes not synced
// and forgets every name in a directory not synced since: the database is
// sound, undo gives back the files exactly as they were before the run,
// and resume gives everyone of the run the text exactly once. A run that
// ended and named its backup has a backup that undo can use, whatever the
// power loss took back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_run.h"
#include "cli/kill_sweep.h"
#include "support/faulty_file_system.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

namespace fs = std::filesystem;

// RIN 1 without notes, RIN 2 ending in a first half, RIN 3 with a whole
// block; junk above last_block, so that a chain that reached a block
// before it was written would show.
void write_database(const std::string& dir) {
  PafFixture db;
  db.individual("ONE");
  db.individual("TWO").notes({"first", "second"});
  db.individual("THREE").notes({std::string(250, 't')});
  const WrittenDatabase w = db.write(dir);
  db.junk_above(w.last_block, 3);
  db.write(dir);
  write_file(dir + "/TEXT.TXT", std::string(300, 'r') + "\r\nS\r\n");
}

struct Scenario {
  const char* name;
  std::vector<std::string> target;
};
// The link of a first note is in INDIV2.DAT, that of a chain that grows
// in NOTES2.DAT; a text that fits behind the chain's end takes no block.
const Scenario kScenarios[] = {
    {"a first note", {"--rin", "1"}},
    {"a chain that grows", {"--rin", "3"}},
    {"two individuals", {"--rins", "1,2"}},
};

std::vector<std::string> add_args(const std::string& dir, const Scenario& sc) {
  std::vector<std::string> a = {"add", dir, dir + "/TEXT.TXT"};
  a.insert(a.end(), sc.target.begin(), sc.target.end());
  a.push_back("--yes");
  return a;
}

struct Files {
  std::string indiv;
  std::string notes;
  bool operator==(const Files&) const = default;
};
Files files_of(const std::string& dir) {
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

// The checks on what a crash left in `cut`: undo and resume, each on a
// copy of its own.
void expect_undo_and_resume(const fs::path& cut, const Files& before,
                            const std::vector<Lines>& notes_before,
                            const std::vector<Lines>& notes_after, bool reported) {
  const std::string dir = cut.string();
  ASSERT_EQ(check_database(dir), std::vector<std::string>{});
  const std::vector<Lines> crashed = all_notes(dir);
  for (std::size_t i = 0; i < crashed.size(); ++i) {
    EXPECT_TRUE(crashed[i] == notes_before[i] || crashed[i] == notes_after[i]) << "RIN " << i + 1;
  }

  TempDir undo;
  copy_dir(cut, undo.path());
  if (files_of(undo.str()) != before || reported) {
    const CommandResult r = run_cli({"undo", undo.str()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(files_of(undo.str()) == before) << r.out << r.err;
  }

  TempDir resume;
  copy_dir(cut, resume.path());
  const CommandResult r = run_cli({"resume", resume.str()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  if (r.out.starts_with("Nothing to resume")) {
    // Cut before the run recorded a note, or once it had done them all.
    EXPECT_TRUE(crashed == notes_before || crashed == notes_after) << r.out;
    return;
  }
  EXPECT_EQ(all_notes(resume.str()), notes_after) << r.out << r.err;
  EXPECT_EQ(check_database(resume.str()), std::vector<std::string>{});
}

TEST(AddBackupCrash, AfterAKillAndAPowerLossAnywhereUndoAndResumeEachGiveACorrectResult) {
  for (const Scenario& sc : kScenarios) {
    SCOPED_TRACE(sc.name);
    TempDir whole;
    write_database(whole.str());
    const Files before = files_of(whole.str());
    const std::vector<Lines> notes_before = all_notes(whole.str());
    ASSERT_EQ(run_cli(add_args(whole.str(), sc)).status, 0);
    const std::vector<Lines> notes_after = all_notes(whole.str());

    bool reported = false;
    sweep_kills_and_power_losses(
        400, write_database,
        [&](FaultyFileSystem& faulty, const std::string& dir) {
          const CommandResult run = run_cli(faulty, add_args(dir, sc));
          // "... the files as they were before this run are in DIR/...".
          reported = run.err.find("before this run are in /") != std::string::npos;
        },
        [&](TempDir& cut) {
          expect_undo_and_resume(cut.path(), before, notes_before, notes_after, reported);
        });
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace quillet::testing

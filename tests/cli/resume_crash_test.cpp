// quillet resume after quillet add was cut short at every write and every
// sync in turn, as a power cut cuts it: the file system forgets what was
// not synced, keeping any subset of those writes. Whatever the device
// kept, the database is sound, and after resume everyone of the run holds
// the text exactly once: the files hold what the uncut run leaves.
#include <gtest/gtest.h>

#include <filesystem>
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

// RIN 1 without notes, RIN 2 ending in a first half, RIN 3 in a second
// half, RIN 4 with several blocks; junk above last_block, so that a chain
// that reached a block before it was written would show.
void write_database(const std::string& dir) {
  PafFixture db;
  db.individual("ONE");
  db.individual("TWO").notes({"first", "second"});
  db.individual("THREE").notes({std::string(200, 't')});
  db.individual("FOUR").notes({std::string(250, 'f'), "", std::string(240, 'g'), "end"});
  const WrittenDatabase w = db.write(dir);
  db.junk_above(w.last_block, 4);
  db.write(dir);
  write_file(dir + "/TEXT.TXT", std::string(300, 'r') + "\r\nS\r\n");
  // A map: a text of its own for each, one long enough to take new
  // blocks, and one text named twice.
  write_file(dir + "/A.TXT", "alpha\r\n");
  write_file(dir + "/B.TXT", std::string(600, 'b') + "\r\n\r\nbeta\r\n");
  write_file(dir + "/C.TXT", "gamma\r\n" + std::string(90, 'c') + "\r\n");
  write_file(dir + "/MAP.CSV", "rin,file\n3,C.TXT\n1,B.TXT\n4,A.TXT\n2,A.TXT\n");
}

struct Scenario {
  const char* name;
  std::vector<std::string> target;
};
const Scenario kScenarios[] = {
    {"every individual", {"--all"}},
    {"a list with a RIN twice", {"--rins", "1,3,3"}},
    {"one individual", {"--rin", "4"}},
    {"a map of own texts", {"--map", "MAP.CSV"}},
};

std::vector<std::string> add_args(const std::string& dir, const Scenario& sc) {
  std::vector<std::string> a = {"add", dir};
  if (sc.target.front() == "--map") {
    a.insert(a.end(), {"--map", dir + "/" + sc.target.back()});
  } else {
    a.push_back(dir + "/TEXT.TXT");
    a.insert(a.end(), sc.target.begin(), sc.target.end());
  }
  a.insert(a.end(), {"--yes", "--no-backup"});
  return a;
}

// Copies the files a crash left in `cut` and checks that they are sound,
// that each individual holds its notes from before or after the run, and
// that resume then leaves everyone as the whole run does.
void expect_resume_finishes(const fs::path& cut, const Scenario& sc,
                            const std::vector<Lines>& before, const std::vector<Lines>& after) {
  TempDir after_crash;
  for (const auto& entry : fs::directory_iterator(cut)) {
    fs::copy(entry.path(), after_crash.path() / entry.path().filename());
  }
  const std::string dir = after_crash.str();
  ASSERT_EQ(check_database(dir), std::vector<std::string>{});
  const std::vector<Lines> crashed = all_notes(dir);
  for (std::size_t i = 0; i < crashed.size(); ++i) {
    EXPECT_TRUE(crashed[i] == before[i] || crashed[i] == after[i]) << "RIN " << i + 1;
  }

  // The texts changed since: resume gives the texts as the run recorded
  // them.
  std::vector<std::pair<std::string, std::string>> texts;
  for (const char* name : {"/TEXT.TXT", "/A.TXT", "/B.TXT", "/C.TXT"}) {
    texts.emplace_back(dir + name, read_file(dir + name));
    write_file(dir + name, "changed\r\n");
  }
  const CommandResult resumed = run_cli({"resume", dir});
  ASSERT_EQ(resumed.status, 0) << resumed.out << resumed.err;
  if (resumed.out.starts_with("Nothing to resume") && crashed != after) {
    // Cut before the run recorded anything: it wrote no notes.
    EXPECT_EQ(crashed, before);
    for (const auto& [path, bytes] : texts) write_file(path, bytes);
    ASSERT_EQ(run_cli(add_args(dir, sc)).status, 0);
  }
  EXPECT_EQ(all_notes(dir), after) << resumed.out << resumed.err;
  EXPECT_EQ(check_database(dir), std::vector<std::string>{});
}

TEST(ResumeCrash, AfterACrashAtEveryPointResumeGivesEveryoneTheTextExactlyOnce) {
  for (const Scenario& sc : kScenarios) {
    SCOPED_TRACE(sc.name);
    TempDir whole;
    write_database(whole.str());
    const std::vector<Lines> before = all_notes(whole.str());
    ASSERT_EQ(run_cli(add_args(whole.str(), sc)).status, 0);
    const std::vector<Lines> after = all_notes(whole.str());

    for (const FileOp op : {FileOp::write, FileOp::sync}) {
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE("crash at " + std::string(os::op_name(op)) + " " + std::to_string(nth));
        ASSERT_LT(nth, 200) << "the run never ended";
        TempDir cut;
        write_database(cut.str());
        const auto real = os::make_posix_file_system(".");
        FaultyFileSystem faulty(*real);
        faulty.remember_syncs();
        faulty.fail_from(op, nth);
        if (run_cli(faulty, add_args(cut.str(), sc)).status == 0) break;  // no crash came
        faulty.clear_failure();

        for (const auto& keep : kept_subsets(faulty.unsynced().size())) {
          faulty.crash(keep);
          expect_resume_finishes(cut.path(), sc, before, after);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quillet::testing

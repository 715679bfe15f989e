// quillet undo DIR --run ID: takes out exactly the lines one run added,
// whatever the shape (a chain the run made, lines at a chain's end, lines
// before a later run's, across a block boundary), so that every
// individual holds what it would hold had that run never been made;
// refuses by RIN an individual edited or emptied since; its dry run
// writes nothing; it is a run of its own that quillet undo puts back; and
// a kill or a failing call at any point leaves each individual as before
// or as after, with a database that quillet undo puts back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backup/backup_folders.h"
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
// half, RIN 4 over several blocks, RIN 5 with one short line, RIN 6 with
// a text that fills its block to the last byte (the run's lines begin in
// a block of their own).
void write_database(const std::string& dir) {
  PafFixture db;
  db.individual("ONE");
  db.individual("TWO").notes({"first", "second"});
  db.individual("THREE").notes({std::string(200, 't')});
  db.individual("FOUR").notes({std::string(250, 'f'), "", std::string(240, 'g'), "end"});
  db.individual("FIVE").notes({"x"});
  db.individual("SIX").notes({std::string(252, 'z')});
  db.write(dir);
  // The run taken out: long enough to cross into new blocks everywhere.
  write_file(dir + "/ONE.TXT", "alpha\r\n" + std::string(300, 'r') + "\r\n\r\nomega\r\n");
  write_file(dir + "/TWO.TXT", "later\r\n" + std::string(120, 'l') + "\r\n");
  // The same run as a map: a text of its own for each.
  write_file(dir + "/A.TXT", "own a\r\n");
  write_file(dir + "/B.TXT", std::string(500, 'b') + "\r\n");
  write_file(dir + "/MAP.CSV", "rin,file\n6,B.TXT\n1,A.TXT\n2,A.TXT\n3,B.TXT\n4,B.TXT\n5,A.TXT\n");
}

int add(const std::string& dir, const std::string& text, const std::string& rins) {
  return run_cli({"add", dir, dir + "/" + text, "--rins", rins, "--yes"}).status;
}

// The database after the run taken out (1 to 6, or the map) and a later
// one (1, 2, 4, 6).
void two_runs(const std::string& dir, bool map = false) {
  write_database(dir);
  if (map) {
    ASSERT_EQ(run_cli({"add", dir, "--map", dir + "/MAP.CSV", "--yes"}).status, 0);
  } else {
    ASSERT_EQ(add(dir, "ONE.TXT", "1-6"), 0);
  }
  ASSERT_EQ(add(dir, "TWO.TXT", "1,2,4,6"), 0);
}

// Every individual's notes had the first run never been made.
std::vector<Lines> without_first_run() {
  TempDir only;
  write_database(only.str());
  EXPECT_EQ(add(only.str(), "TWO.TXT", "1,2,4,6"), 0);
  return all_notes(only.str());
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

std::size_t backups(const std::string& dir) {
  const auto real = os::make_posix_file_system(".");
  return backup::backup_folders(*real, dir + "/").size();
}

TEST(UndoRun, TakesOutExactlyTheRunsLinesWhateverTheShape) {
  const std::vector<Lines> expected = without_first_run();
  for (const std::string id : {"1", "000001", "map"}) {
    SCOPED_TRACE(id);
    TempDir d;
    two_runs(d.str(), id == "map");
    std::string folder;
    for (const auto& e : fs::directory_iterator(d.str() + "/quillet-backups")) {
      // The backup's ID, before the dot its files' names go on from.
      const std::string name = e.path().filename();
      if (name.starts_with("000001_")) folder = name.substr(0, name.find('.'));
    }
    const CommandResult r = run_cli({"undo", d.str(), "--run", id == "000001" ? folder : "1"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(id == "map" ? "RIN 1: took out 2 lines.\n" : "RIN 1: took out 7 lines.\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("from 6 of 6 individuals"), std::string::npos) << r.out;
    EXPECT_EQ(all_notes(d.str()), expected);
    EXPECT_EQ(check_database(d.str()), std::vector<std::string>{});
    const CommandResult check = run_cli({"check", d.str()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
  }
}

// Later lines of many blocks go out in more than one group of commits,
// each stored line kept as it was stored (a long line's pieces too).
TEST(UndoRun, LaterLinesOverManyBlocksAreKeptAsStored) {
  std::string big;
  for (int i = 0; i < 700; ++i) big += std::string(250, static_cast<char>('a' + i % 26)) + "\r\n";
  TempDir d;
  PafFixture db;
  for (const char* name : {"ONE", "TWO", "THREE", "FOUR"}) db.individual(name).notes({"a"});
  db.write(d.str());
  write_file(d.file("X.TXT"), "x\r\n");
  write_file(d.file("BIG.TXT"), big);
  ASSERT_EQ(add(d.str(), "X.TXT", "1-4"), 0);
  ASSERT_EQ(add(d.str(), "BIG.TXT", "1-4"), 0);
  std::vector<Lines> expected = all_notes(d.str());
  for (Lines& l : expected) {
    ASSERT_EQ(Lines(l.begin(), l.begin() + 3), (Lines{"a", "", "x"}));
    l.erase(l.begin() + 1, l.begin() + 3);
  }
  const CommandResult r = run_cli({"undo", d.str(), "--run", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(all_notes(d.str()), expected);
  EXPECT_EQ(check_database(d.str()), std::vector<std::string>{});
}

// With no run after it, the undo leaves INDIV2.DAT as it was before the
// run, and every block of NOTES2.DAT that was there before as it was: the
// run's blocks are left behind, reached by no chain, under its header.
TEST(UndoRun, WithNoLaterRunTheOldBlocksAndPointersAreAsBeforeTheRun) {
  TempDir d;
  write_database(d.str());
  const Files before = files_in(d.str());
  ASSERT_EQ(add(d.str(), "ONE.TXT", "1-6"), 0);
  const Files after_run = files_in(d.str());
  const CommandResult r = run_cli({"undo", d.str(), "--run", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Files now = files_in(d.str());
  EXPECT_EQ(now.indiv, before.indiv);
  ASSERT_EQ(now.notes.size(), after_run.notes.size());
  EXPECT_EQ(now.notes.substr(0, 128), after_run.notes.substr(0, 128));  // the header
  EXPECT_EQ(now.notes.substr(256, before.notes.size() - 256), before.notes.substr(256));
  EXPECT_EQ(check_database(d.str()), std::vector<std::string>{});
}

// Writes `to` over the first `from` in NOTES2.DAT from block `block` on,
// as an edit in PAF would.
void edit_notes(const std::string& dir, std::uint16_t block, const std::string& from,
                const std::string& to) {
  std::string notes = read_file(dir + "/NOTES2.DAT");
  const std::size_t at = notes.find(from, std::size_t{block} * 256);
  ASSERT_NE(at, std::string::npos);
  notes.replace(at, to.size(), to);
  write_file(dir + "/NOTES2.DAT", notes);
}

std::uint16_t notes_pointer(const std::string& dir, int rin) {
  const std::string indiv = read_file(dir + "/INDIV2.DAT");
  const std::size_t at = static_cast<std::size_t>(rin) * 92 + 90;
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(indiv[at]) |
                                    static_cast<std::uint8_t>(indiv[at + 1]) << 8);
}

void set_notes_pointer(const std::string& dir, int rin, std::uint16_t block) {
  std::string indiv = read_file(dir + "/INDIV2.DAT");
  const std::size_t at = static_cast<std::size_t>(rin) * 92 + 90;
  indiv[at] = static_cast<char>(block & 0xff);
  indiv[at + 1] = static_cast<char>(block >> 8);
  write_file(dir + "/INDIV2.DAT", indiv);
}

TEST(UndoRun, RefusesByRinAnIndividualEditedOrEmptiedSinceAndRevertsTheOthers) {
  const std::vector<Lines> expected = without_first_run();
  TempDir d;
  two_runs(d.str());
  edit_notes(d.str(), notes_pointer(d.str(), 5), "alpha", "ALPHA");
  set_notes_pointer(d.str(), 3, 0);
  const std::vector<Lines> edited = all_notes(d.str());
  const CommandResult r = run_cli({"undo", d.str(), "--run", "1"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.err,
            "quillet undo: RIN 3 left unchanged: it has no notes now (emptied since)\n"
            "quillet undo: RIN 5 left unchanged: its notes no longer hold the run's lines as it "
            "wrote them (edited since)\n");
  const std::vector<Lines> now = all_notes(d.str());
  for (const int rin : {1, 2, 4, 6}) EXPECT_EQ(now[rin - 1], expected[rin - 1]) << rin;
  for (const int rin : {3, 5}) EXPECT_EQ(now[rin - 1], edited[rin - 1]) << rin;
  EXPECT_EQ(check_database(d.str()), std::vector<std::string>{});
}

TEST(UndoRun, RefusesARunItCannotTakeOutAndWritesNothing) {
  TempDir d;
  two_runs(d.str());
  ASSERT_EQ(run_cli({"undo", d.str()}).status, 0);  // run 2's backup put back
  const Files before = files_in(d.str());
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"--run", "9"}, 1, "there is no run 9 among the backups of"},
      {{"--run", "000001_2000-01-01_00-00-00Z"}, 1, "there is no run 000001_2000"},
      {{"--run", "2"}, 1, "was undone already (quillet undo put its backup back)"},
      {{"--dry-run"}, 2, "--dry-run goes with --run ID"},
      {{"--run"}, 2, "--run"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"undo", d.str()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult r = run_cli(args);
    EXPECT_EQ(r.status, c.status) << c.err << ": " << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(files_in(d.str()), before) << c.err;
  }
}

TEST(UndoRun, ADryRunShowsTheLinesAndWritesNothing) {
  TempDir d;
  two_runs(d.str());
  const Files before = files_in(d.str());
  const std::size_t folders = backups(d.str());
  const CommandResult r = run_cli({"undo", d.str(), "--run", "1", "--dry-run"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("RIN 5: would take out 7 lines:\n  | \n  | alpha\n  | " +
                       std::string(80, 'r') + "\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  | omega\nDry run: would take out the lines of run 000001_"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(files_in(d.str()), before);
  EXPECT_EQ(backups(d.str()), folders);
}

TEST(UndoRun, IsARunOfItsOwnThatQuilletUndoPutsBack) {
  TempDir d;
  two_runs(d.str());
  const Files before = files_in(d.str());
  ASSERT_EQ(run_cli({"undo", d.str(), "--run", "1"}).status, 0);
  const CommandResult again = run_cli({"undo", d.str(), "--run", "1"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("lines were taken out already, by run 000003_"), std::string::npos)
      << again.err;
  const CommandResult of_undo = run_cli({"undo", d.str(), "--run", "3"});
  EXPECT_EQ(of_undo.status, 1);
  EXPECT_NE(of_undo.err.find("is itself an undo of another run's lines"), std::string::npos)
      << of_undo.err;
  const CommandResult whole = run_cli({"undo", d.str()});
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(files_in(d.str()), before);
  // Put back, the run's lines can be taken out again.
  EXPECT_EQ(run_cli({"undo", d.str(), "--run", "1"}).status, 0);
}

// After the undo of run 1 was cut short, and the device kept what it
// kept: each individual as before or after, a sound database, and quillet
// undo gives back the files as they were before it.
void expect_before_or_after(const fs::path& crashed, const std::vector<Lines>& before,
                            const std::vector<Lines>& after, const Files& files_before) {
  // A copy: the next crash of the same run starts from what the device kept.
  TempDir copy;
  fs::copy(crashed, copy.path(), fs::copy_options::recursive);
  const std::string cut = copy.str();
  ASSERT_EQ(check_database(cut), std::vector<std::string>{});
  const std::vector<Lines> now = all_notes(cut);
  for (std::size_t i = 0; i < now.size(); ++i) {
    EXPECT_TRUE(now[i] == before[i] || now[i] == after[i]) << "RIN " << i + 1;
  }
  if (files_in(cut) == files_before) return;
  // quillet resume finishing it instead: undo_run_resume_test.cpp.
  const CommandResult undone = run_cli({"undo", cut});
  ASSERT_EQ(undone.status, 0) << undone.out << undone.err;
  EXPECT_EQ(files_in(cut), files_before);
}

// What a failed undo says it took out is out, durably; nobody else's.
void expect_as_told(FaultyFileSystem& faulty, const std::string& dir, const CommandResult& result,
                    const std::vector<Lines>& before, const std::vector<Lines>& after) {
  faulty.crash();
  const std::vector<Lines> now = all_notes(dir);
  for (std::size_t i = 0; i < now.size(); ++i) {
    const bool told =
        result.out.find("RIN " + std::to_string(i + 1) + ": took out") != std::string::npos;
    EXPECT_EQ(now[i], told ? after[i] : before[i]) << "RIN " << i + 1 << "\n" << result.out;
  }
}

TEST(UndoRun, AKillOrAFailingCallAnywhereLeavesEachIndividualAsBeforeOrAfter) {
  TempDir whole;
  two_runs(whole.str());
  const std::vector<Lines> before = all_notes(whole.str());
  ASSERT_EQ(run_cli({"undo", whole.str(), "--run", "1"}).status, 0);
  const std::vector<Lines> after = all_notes(whole.str());

  struct Cut {
    const char* what;
    bool kill;
    FileOp op;  // a failing call: of this kind
  } cuts[] = {
      {"a kill", true, FileOp::write},
      {"a failing write", false, FileOp::write},
      {"a failing sync", false, FileOp::sync},
  };
  for (const Cut& c : cuts) {
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(nth));
      ASSERT_LT(nth, 2000) << "the undo never ended";
      TempDir cut;
      two_runs(cut.str());
      const Files files_before = files_in(cut.str());
      const auto real = os::make_posix_file_system(".");
      FaultyFileSystem faulty(*real);
      faulty.remember_syncs();
      faulty.skip_device_syncs();
      if (c.kill) {
        faulty.kill_at(nth);
      } else {
        faulty.fail(c.op, nth);
      }
      const CommandResult result = run_cli(faulty, {"undo", cut.str(), "--run", "1"});
      if (c.kill ? !faulty.killed() : faulty.failure_pending()) {
        EXPECT_EQ(result.status, 0);
        break;  // the cut would come after the end
      }
      faulty.clear_failure();
      if (!c.kill) expect_as_told(faulty, cut.str(), result, before, after);
      for (const auto& keep : kept_subsets(faulty.unsynced().size())) {
        faulty.crash(keep);
        expect_before_or_after(cut.path(), before, after, files_before);
        if (HasFatalFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace quillet::testing

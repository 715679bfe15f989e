// quillet resume after quillet undo DIR --run ID was cut short: killed at
// every operation in turn and then cut off by a power loss that keeps any
// subset of the unsynced writes and forgets the names not synced, resume
// leaves each individual as the whole undo leaves it, in a sound
// database, and two undos then give back the files as they were before
// the undo; a failing call or a kill anywhere in the resume itself leaves
// it to be resumed again. Files changed since the stop in a way the
// undo's record does not account for are refused with nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backup/backup_folders.h"
#include "cli/command_run.h"
#include "cli/kill_sweep.h"
#include "os/file_error.h"
#include "paf/individual_file.h"
#include "paf/note_block.h"
#include "paf/notes_file.h"
#include "paf/references.h"
#include "support/faulty_file_system.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

using os::FileOp;
namespace fs = std::filesystem;

// RIN 1 without notes (the run made its chain), RIN 2 ending in a first
// half, RIN 3 in a second half, RIN 4 filling its block (the run's lines
// begin in a block of their own); a later run gives RINs 1, 2 and 4
// lines after the run's. RIN 5 is in neither.
void two_runs(const std::string& dir) {
  PafFixture db;
  db.individual("ONE");
  db.individual("TWO").notes({"first", "second"});
  db.individual("THREE").notes({std::string(200, 't')});
  db.individual("FOUR").notes({std::string(252, 'z')});
  db.individual("FIVE");
  db.write(dir);
  write_file(dir + "/ONE.TXT", "alpha\r\n" + std::string(300, 'r') + "\r\n");
  write_file(dir + "/TWO.TXT", "later\r\n");
  ASSERT_EQ(run_cli({"add", dir, dir + "/ONE.TXT", "--rins", "1-4", "--yes"}).status, 0);
  ASSERT_EQ(run_cli({"add", dir, dir + "/TWO.TXT", "--rins", "1,2,4", "--yes"}).status, 0);
}

std::vector<std::string> undo_args(const std::string& dir) { return {"undo", dir, "--run", "1"}; }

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
  sweep_kills_and_power_losses(
      400, two_runs,
      [](FaultyFileSystem& faulty, const std::string& dir) { run_cli(faulty, undo_args(dir)); },
      [&](TempDir& cut) {
        TempDir copy;
        copy_dir(cut.path(), copy.path());
        ASSERT_EQ(check_database(copy.str()), std::vector<std::string>{});
        expect_resume_finishes(copy.str(), e);
      });
}

// The undo stopped by a failing write after it took the lines out of
// RIN 1 only: its record has no end, and RINs 2 to 4 are still to do.
void undo_cut_short(const std::string& dir) {
  two_runs(dir);
  const auto real = os::make_posix_file_system(".");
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
      ASSERT_LT(nth, 1000) << "the resume never ended";
      TempDir cut;
      copy_dir(stopped.path(), cut.path());
      const auto real = os::make_posix_file_system(".");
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

// The backups' IDs, oldest first.
std::vector<std::string> folders(const std::string& dir) {
  const auto real = os::make_posix_file_system(".");
  return backup::backup_folders(*real, dir + "/");
}

// Removes every file of the backup `id`.
void remove_backup(const std::string& dir, const std::string& id) {
  for (const auto& e : fs::directory_iterator(dir + "/quillet-backups")) {
    if (e.path().filename().string().starts_with(id + ".")) fs::remove(e.path());
  }
}

// What PAF does when a note is typed: `rin`'s notes pointer to a new
// block after last_block, the header raised.
void paf_gives_first_note(const std::string& dir, std::uint32_t rin) {
  const auto real = os::make_posix_file_system(".");
  paf::NotesFile notes = paf::open_notes_file(*real, dir + "/NOTES2.DAT");
  paf::NoteRecord header = paf::read_note_record(notes, 1).record;
  const auto block = static_cast<std::uint16_t>(*paf::header_next_free_block(header));
  const std::vector<std::uint8_t> text = encode_lines({"TYPED IN PAF"});
  paf::write_block(notes, block, linked(0, std::string(text.begin(), text.end())));
  paf::put_last_block(header, block);
  paf::write_note_record(notes, 1, header);
  notes.records.close();
  paf::IndividualFile indiv = paf::open_individual_file(*real, dir + "/INDIV2.DAT");
  paf::IndividualRecord r = paf::read_individual(indiv, rin).record;
  r.set_notes_ref(block);
  paf::write_individual_at(indiv, paf::rin_record(rin), r);
  indiv.records.close();
}

// `from` written over with `to` in NOTES2.DAT, as an edit in PAF would.
void edit_notes(const std::string& dir, const std::string& from, const std::string& to) {
  std::string notes = read_file(dir + "/NOTES2.DAT");
  const std::size_t at = notes.rfind(from);
  ASSERT_NE(at, std::string::npos);
  notes.replace(at, to.size(), to);
  write_file(dir + "/NOTES2.DAT", notes);
}

void set_notes_pointer(const std::string& dir, int rin, std::uint16_t block) {
  std::string indiv = read_file(dir + "/INDIV2.DAT");
  const std::size_t at = static_cast<std::size_t>(rin) * 92 + 90;
  indiv[at] = static_cast<char>(block & 0xff);
  indiv[at + 1] = static_cast<char>(block >> 8);
  write_file(dir + "/INDIV2.DAT", indiv);
}

// What changed since the stop, and what the resume says of it; each is
// refused with nothing written, and the undo can be resumed once the
// change is gone.
TEST(UndoRunResume, FilesChangedSinceTheStopAreRefusedWithNothingWritten) {
  TempDir stopped;
  undo_cut_short(stopped.str());
  ASSERT_FALSE(HasFatalFailure());
  const std::string run_one = folders(stopped.str()).front();
  struct Case {
    const char* change;
    std::function<void(const std::string&)> make;
    std::string says;
  } cases[] = {
      {"a note typed in PAF in one still to do",
       [](const std::string& dir) { edit_notes(dir, "alpha", "ALPHA"); },
       "(the notes of RIN 4: its notes no longer hold the run's lines as it wrote them (edited "
       "since))"},
      {"one done given other notes", [](const std::string& dir) { set_notes_pointer(dir, 1, 0); },
       "(the notes of RIN 1 are neither as before it nor as after it)"},
      {"a first note typed in PAF in a new block",
       [](const std::string& dir) { paf_gives_first_note(dir, 5); },
       "(the notes of RIN 5 reach block "},
      {"the record of the run taken out gone",
       [&](const std::string& dir) { remove_backup(dir, run_one); },
       "quillet resume: the record of run " + run_one +
           ", whose lines it takes out, is no longer among the backups of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    TempDir dir;
    copy_dir(stopped.path(), dir.path());
    c.make(dir.str());
    const Files changed = files_in(dir.str());
    const std::vector<std::string> backups = folders(dir.str());
    for (const bool dry : {true, false}) {
      std::vector<std::string> args = {"resume", dir.str()};
      if (dry) args.push_back("--dry-run");
      const CommandResult r = run_cli(args);
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_TRUE(r.err.starts_with("quillet resume: ")) << r.err;
      if (c.says.starts_with("(")) {
        EXPECT_TRUE(r.err.starts_with("quillet resume: the files in " + dir.str() +
                                      " have changed since the undo of the lines of run " +
                                      run_one + " (quillet add ONE.TXT to "))
            << r.err;
      }
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("; nothing was resumed"), std::string::npos) << r.err;
      EXPECT_EQ(files_in(dir.str()), changed);
      EXPECT_EQ(folders(dir.str()), backups);
    }
  }
}

// Its dry run says who is done and what it would take out, and writes
// nothing; the resume names the run as recorded, and afterwards log,
// backups and check tell the undo as resumed and finished.
TEST(UndoRunResume, SaysWhatItWouldDoAndLeavesATruthfulHistory) {
  TempDir dir;
  undo_cut_short(dir.str());
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::string> before = folders(dir.str());
  ASSERT_EQ(before.size(), 3u);
  const std::string run = before[0] + " (quillet add ONE.TXT to 4 individuals of the list)";
  const Files stopped = files_in(dir.str());
  const CommandResult check_stopped = run_cli({"check", dir.str()});
  EXPECT_NE(check_stopped.out.find("was cut short: quillet resume"), std::string::npos)
      << check_stopped.out;

  const CommandResult dry = run_cli({"resume", dir.str(), "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_TRUE(dry.out.starts_with(
      "Would resume the undo of the lines of run " + run + " in " + dir.str() +
      ": 1 individual has the run's lines out already; 3 more to do, from RIN 2.\n"
      "RIN 2: would take out 5 lines:\n  | \n  | alpha\n"))
      << dry.out;
  EXPECT_NE(dry.out.find("Dry run: would take out the lines of run " + run +
                         " from 3 more of 4 individuals; nothing was written.\n"),
            std::string::npos)
      << dry.out;
  EXPECT_EQ(files_in(dir.str()), stopped);
  EXPECT_EQ(folders(dir.str()), before);

  const CommandResult r = run_cli({"resume", dir.str()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("RIN 4: took out 5 lines.\nTook out the lines of run " + run + " in " +
                       dir.str() + " from 3 more of 4 individuals: the undo is finished.\n"),
            std::string::npos)
      << r.out;
  const std::vector<std::string> after = folders(dir.str());
  ASSERT_EQ(after.size(), 4u);

  const CommandResult log = run_cli({"log", dir.str()});
  EXPECT_EQ(log.status, 0) << log.err;
  EXPECT_TRUE(log.out.starts_with(after[3] + "  ")) << log.out;
  EXPECT_NE(log.out.find("command (quillet resume), RIN 2-4  3 individuals  finished\n" + after[2] +
                         "  "),
            std::string::npos)
      << log.out;
  EXPECT_NE(log.out.find("command, RIN 1-4  4 individuals  resumed (by " + after[3] + ")"),
            std::string::npos)
      << log.out;
  const CommandResult backups = run_cli({"backups", dir.str()});
  EXPECT_NE(backups.out.find("undo run " + before[0] + ", resumed for 3 individuals: quillet add"),
            std::string::npos)
      << backups.out;
  const CommandResult check = run_cli({"check", dir.str()});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out.find("cut short"), std::string::npos) << check.out;
  // Nothing is left to resume, and the run's lines cannot be taken out again.
  EXPECT_TRUE(run_cli({"resume", dir.str()}).out.starts_with("Nothing to resume")) << r.out;
  const CommandResult again = run_cli({"undo", dir.str(), "--run", "1"});
  EXPECT_NE(again.err.find("lines were taken out already"), std::string::npos) << again.err;
}

}  // namespace
}  // namespace quillet::testing

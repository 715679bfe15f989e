// Every file call of a short "A" and "G" run through the screens, with its
// backup and its record, over chains of every shape (none, ending in either
// half, several blocks, a block without text), fails in turn (EIO, ENOSPC, and each write also
// cut short): every ending either says what failed or is a clean success.
// A run that reaches its completion text leaves no block reserved that no
// chain reaches, and when something failed after its last individual (the
// run record's end, the manifest's after part, the files read to digest
// them), the completion screen and the lines left in the terminal say what
// failed, that the notes are in and what an undo can do now; a clean
// success has a backup that undo puts back.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "backup/undo.h"
#include "os/file_error.h"
#include "paf/individual_file.h"
#include "paf/notes_file.h"
#include "paf/notes_survey.h"
#include "paf/record_file.h"
#include "run/run_backups.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/screen_session.h"

namespace quillet::testing {
namespace {

using os::FileOp;
using state::Step;

struct SweptRun {
  const char* name;
  const char* key;    // at the target choice
  const char* typed;  // the RIN list of a group, empty for the others
};

const SweptRun kRuns[] = {
    {"all individuals", "a", ""},
    {"a group naming RIN 3 twice", "g", "1,3,3,4"},
    {"a group ending past the file", "g", "2,3,9"},
    {"a group", "g", "2,2,5,7"},
};

// The session of a run to its completion question, with the program's
// write guard.
struct GuardedRun {
  ScreenSession t;
  run::RunBackups guard{t.fs, "interactive run", true, [] { return std::time_t{1766518812}; }};
  std::string indiv, notes;

  explicit GuardedRun(const SweptRun& run) {
    t.session.guard = &guard;
    PafFixture db;
    db.individual("ONE");
    db.individual("TWO").notes({"first", "second"});
    db.individual("THREE").notes({std::string(200, 't')});
    db.individual("FOUR").notes({std::string(250, 'f'), "", std::string(240, 'g'), "end"});
    db.individual("SIX").notes({});
    db.individual("SEVEN");
    db.individual("EIGHT").notes({"eight"});
    std::filesystem::create_directories(t.file("PAF"));
    db.write(t.file("PAF"));
    std::string text = "AB\r\n\r\n";
    // Long enough to need blocks of their own.
    for (int line = 0; line < 9; ++line) text += std::string(70, 'x') + "\r\n";
    t.write("TXT/NEW.TXT", text);
    indiv = read_file(t.file("PAF/INDIV2.DAT"));
    notes = read_file(t.file("PAF/NOTES2.DAT"));
    t.type("C");
    t.enter("PAF");
    t.enter("TXT");
    t.enter("NEW.TXT");
    t.type("Y");
    t.type(run.key);
    if (*run.typed != '\0') t.enter(run.typed);
    t.type("y");
  }

  // The rows below the completion question, each without its margin,
  // joined by blanks: a text broken between words reads whole again.
  std::string told_on_screen() const {
    std::string all;
    for (int r = 10; r <= console::kRows; ++r) {
      const std::string row = t.row(r);
      if (row.empty()) continue;
      all += (all.empty() ? "" : " ") + row.substr(std::min<std::size_t>(10, row.size()));
    }
    return all;
  }
};

// Blocks 1 to last_block that no chain reaches.
std::uint32_t unreached_blocks(ScreenSession& t) {
  paf::IndividualFile indiv{
      paf::RecordFile(t.posix->open(t.file("PAF/INDIV2.DAT"), os::OpenMode::read_only),
                      paf::IndividualRecord::kSize)};
  paf::NotesFile notes{paf::RecordFile(
      t.posix->open(t.file("PAF/NOTES2.DAT"), os::OpenMode::read_only), paf::kNoteRecordSize)};
  return paf::survey_notes(indiv, notes).blocks_unreached;
}

struct Fault {
  int code;
  std::size_t partial;
};

// Kept whole: one loop over every failing call, with its checks.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
TEST(RunEndSweep, EveryFailureIsSpokenOrTheRunIsACleanSuccess) {
  const FileOp kOps[] = {
      FileOp::open,  FileOp::read,   FileOp::write,       FileOp::length, FileOp::sync,
      FileOp::close, FileOp::remove, FileOp::find,        FileOp::lock,   FileOp::make_directory,
      FileOp::list,  FileOp::rename, FileOp::permissions, FileOp::status};
  for (const SweptRun& run : kRuns) {
    SCOPED_TRACE(run.name);
    int completed_with_failure = 0;
    for (FileOp op : kOps) {
      std::vector<Fault> faults = {{EIO, 0}, {ENOSPC, 0}};
      if (op == FileOp::write) faults.push_back({ENOSPC, 3});
      for (const Fault& fault : faults) {
        for (int nth = 1;; ++nth) {
          SCOPED_TRACE(std::string(os::op_name(op)) + " " + std::to_string(nth) + " errno " +
                       std::to_string(fault.code) + " partial " + std::to_string(fault.partial));
          GuardedRun r(run);
          r.t.fs.fail(op, nth, fault.code, fault.partial);
          const int before = r.t.fs.count(op);
          const Stop stop = r.t.run();
          const bool fired = r.t.fs.count(op) - before >= nth;
          r.t.fs.clear_failure();
          if (!fired) break;
          ASSERT_LT(nth, 1000) << "the run never ended";
          if (stop == Stop::ended) {
            // A location's recovery took the keys meant for the run, which
            // never started.
            EXPECT_TRUE(read_file(r.t.file("PAF/NOTES2.DAT")) == r.notes) << r.t.screen();
            continue;
          }
          if (r.t.last_step() != Step::finish_run) {
            // The trap, a refusal or a location's recovery said what
            // stopped the run.
            EXPECT_TRUE(r.t.row(23).starts_with("Could not ") || !r.t.row(10).empty())
                << r.t.screen();
            continue;
          }
          EXPECT_EQ(check_database(r.t.file("PAF")), std::vector<std::string>{});
          EXPECT_EQ(unreached_blocks(r.t), 0u) << r.t.screen();
          const std::string& failure = r.guard.failure();
          if (!failure.empty()) {
            ++completed_with_failure;
            // The screen says it below the summary, and so do the lines
            // left in the terminal.
            EXPECT_NE(r.told_on_screen().find(failure), std::string::npos) << r.t.screen();
            EXPECT_NE(r.t.term.exit_note().find(failure + "\n"), std::string::npos)
                << r.t.term.exit_note();
            EXPECT_NE(failure.find("; the text was added to the notes all the same; quillet undo "
                                   "PAF can put back the files as they were before this run"),
                      std::string::npos)
                << failure;
            // And what it says of the undo holds.
            const backup::UndoReport undo = backup::undo_latest(*r.t.posix, r.t.file("PAF") + "/");
            EXPECT_EQ(undo.outcome, backup::UndoReport::Outcome::restored) << failure;
            continue;
          }
          // A clean success: its backup puts the files back.
          const backup::UndoReport undo = backup::undo_latest(*r.t.posix, r.t.file("PAF") + "/");
          EXPECT_EQ(undo.outcome, backup::UndoReport::Outcome::restored) << r.t.screen();
          EXPECT_TRUE(read_file(r.t.file("PAF/INDIV2.DAT")) == r.indiv);
          EXPECT_TRUE(read_file(r.t.file("PAF/NOTES2.DAT")) == r.notes);
        }
      }
    }
    EXPECT_GT(completed_with_failure, 0);
  }
}

}  // namespace
}  // namespace quillet::testing

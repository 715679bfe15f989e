// The undo of a failed commit: whatever write or sync of an append fails,
// and however much of a failing write reached the file (the torn link of
// a last block written half), the database is afterwards byte for byte as
// it was, also when the sync that fails is the one at the end of the run
// that makes the commit's link durable. When the undo fails too, the
// failure says whose notes may be damaged.
#include <gtest/gtest.h>

#include <cerrno>

#include "flow/engine_fixture.h"
#include "notes/note_commit.h"
#include "os/file_error.h"

namespace quillet::testing {
namespace {

using os::FileOp;

class CommitUndo : public EngineFixture {
 protected:
  // RIN 2's notes end in a second half with text, so that the append
  // changes both halves of its last block (one write of 256 bytes) and
  // adds blocks; junk stands behind last_block where they go.
  void prepare() {
    individuals({0, 1});
    notes("1", {{3, "00 00 01 'A'*125"}, {4, "'A'*5 00"}, {5, "'J'*128"}, {6, "'K'*128"}});
    text(std::string(600, 'n') + "\r\n");
  }
};

TEST_F(CommitUndo, EveryFailingWriteOrSyncLeavesTheFilesAsTheyWere) {
  struct Failure {
    FileOp op;
    int code;
    std::size_t partial;
  } failures[] = {
      {FileOp::write, EIO, 0},
      {FileOp::write, ENOSPC, 0},
      {FileOp::write, EIO, 128},  // the link's first half only
      {FileOp::sync, EIO, 0},
  };
  for (const auto& f : failures) {
    int cuts = 0;
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE(std::string(os::op_name(f.op)) + " " + std::to_string(nth) + " partial " +
                   std::to_string(f.partial));
      prepare();
      ss.fs.fail(f.op, nth, f.code, f.partial);
      bool failed = false;
      try {
        append(2);
      } catch (const os::FileError& e) {
        failed = true;
        EXPECT_EQ(e.op(), f.op);
        EXPECT_EQ(e.code(), f.code);
      }
      ss.session.files.close_all();
      ss.fs.clear_failure();
      if (!failed) break;
      ++cuts;
      EXPECT_EQ(hex_notation(notes_file()), hex_notation(notes_before));
      EXPECT_EQ(indiv_file(), indiv_before);
      ASSERT_LT(nth, 20);
    }
    EXPECT_GT(cuts, 0);
  }
}

TEST_F(CommitUndo, AFailedUndoSaysWhoseNotesMayBeDamaged) {
  prepare();
  // The first write of the commit fails, and so does every write after.
  ss.fs.fail_from(FileOp::write, 1, EIO);
  try {
    append(2);
    FAIL() << "the append went through";
  } catch (const notes::CommitUndoFailed& e) {
    EXPECT_EQ(e.rin(), 2);
    EXPECT_EQ(e.op(), FileOp::write);
  }
}

}  // namespace
}  // namespace quillet::testing

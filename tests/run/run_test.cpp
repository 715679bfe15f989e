// The run's own order for both front ends: the gate held, then the note
// file check, which reads the notes file again only when the survey the
// hold just took found a record it would change.
#include "run/run.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "notes/database.h"
#include "notes/database_gate.h"
#include "os/file_system.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace quillet::run {
namespace {

using testing::FaultyFileSystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Block 1 holds text, then its end marker and a byte behind it that the
// check clears; with `clean` that byte is a zero already.
std::string notes_file(bool clean) {
  std::string f(5 * 128, '\0');
  f.replace(4 * 128, 7, std::string("\0\0AB\0\0\0", 7));
  f[4 * 128 + 7] = clean ? '\0' : 'x';
  return f;
}

TEST(RunLifecycle, ChecksTheNotesFileOnlyWhenItsSurveyFoundWorkForIt) {
  for (const bool clean : {false, true}) {
    SCOPED_TRACE(clean ? "clean" : "a byte behind an end marker");
    TempDir dir;
    write_file(dir.file("INDIV2.DAT"), std::string(2 * 92, '\0'));
    write_file(dir.file("NOTES2.DAT"), notes_file(clean));
    const auto posix = os::make_posix_file_system(".");
    FaultyFileSystem fs(*posix);
    notes::DatabaseGate gate(fs);
    Tally tally;
    run::Run run(fs, gate, nullptr, tally);
    const notes::Database db = notes::Database::in(dir.str() + "/");
    ASSERT_FALSE(run.hold(db).has_value());
    fs.reset_counts();
    run.check_note_file(db);
    EXPECT_EQ(read_file(dir.file("NOTES2.DAT")), notes_file(true));
    if (clean) {
      // Nothing opened, read or written: only the stamps taken again.
      for (const os::FileOp op : {os::FileOp::open, os::FileOp::read, os::FileOp::write}) {
        EXPECT_EQ(fs.count(op), 0);
      }
    } else {
      EXPECT_GT(fs.count(os::FileOp::read), 0);
    }
    // Held again, the survey is not taken anew: the check reads the file.
    ASSERT_FALSE(run.hold(db).has_value());
    fs.reset_counts();
    run.check_note_file(db);
    EXPECT_GT(fs.count(os::FileOp::read), 0);
  }
}

}  // namespace
}  // namespace quillet::run

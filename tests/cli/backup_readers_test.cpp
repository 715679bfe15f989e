// The commands that read only the backups and the run records hold a
// shared lock while they read: a run, an undo or a resume (who prune,
// make and undo backups under their write locks) cannot take a backup
// away under them, and while one writes they refuse, having read nothing.
#include <gtest/gtest.h>

#include "cli/command_run.h"
#include "os/file_system.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

TEST(BackupReaders, RefuseWhileAnotherProgramWritesAndKeepAWriterOutWhileTheyRead) {
  TempDir dir;
  PafFixture db;
  db.individual("SMITH", "John").notes({"old"});
  db.write(dir.str());
  write_file(dir.file("NEW.TXT"), "a line\r\n");
  ASSERT_EQ(run_cli({"add", dir.str(), dir.file("NEW.TXT"), "--rin", "1", "--yes"}).status, 0);

  const auto fs = os::make_posix_file_system(".");
  for (const char* word : {"backups", "verify", "log"}) {
    SCOPED_TRACE(word);
    {
      const auto writer = fs->open(dir.file("INDIV2.DAT"), os::OpenMode::read_write);
      ASSERT_TRUE(writer->try_lock());
      const CommandResult r = run_cli({word, dir.str()});
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find("is being written by another program; nothing was read"),
                std::string::npos)
          << r.err;
    }
    const CommandResult r = run_cli({word, dir.str()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out, "");
  }
}

}  // namespace
}  // namespace quillet::testing

// The advisory locks of the POSIX files: readers share a read lock, and a
// writer's lock and a read lock exclude each other, each in its own open
// file (as another program's would be), so that a reader sees the
// database as one moment left it.
#include <gtest/gtest.h>

#include "os/file_system.h"
#include "support/temp_dir.h"

namespace quillet::os {
namespace {

TEST(FileLocks, ReadersShareAndExcludeAWriter) {
  testing::TempDir dir;
  testing::write_file(dir.file("NOTES2.DAT"), "x");
  const auto fs = make_posix_file_system(".");
  const std::string path = dir.file("NOTES2.DAT");
  {
    const auto reader = fs->open(path, OpenMode::read_only);
    const auto other_reader = fs->open(path, OpenMode::read_only);
    ASSERT_TRUE(reader->try_read_lock());
    EXPECT_TRUE(other_reader->try_read_lock());
    EXPECT_FALSE(fs->open(path, OpenMode::read_write)->try_lock());
  }
  const auto writer = fs->open(path, OpenMode::read_write);
  ASSERT_TRUE(writer->try_lock());
  EXPECT_FALSE(fs->open(path, OpenMode::read_only)->try_read_lock());
}

}  // namespace
}  // namespace quillet::os

// The names a run's files were found under: each is looked up once, a
// name that has gone is looked up afresh, and forget starts over.
#include "paf/found_names.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "os/file_error.h"
#include "paf_test_disk.h"

namespace quillet::paf {
namespace {

TEST(FoundNames, EachNameIsLookedUpOnceUntilItGoesOrIsForgotten) {
  Disk disk;
  disk.put("INDIV2.DAT", Bytes(92, 1));
  FoundNames names;
  for (int i = 0; i < 3; ++i) names.open(disk.fs, disk.path("indiv2.dat"), os::OpenMode::read_only);
  EXPECT_EQ(disk.faulty.count(os::FileOp::find), 1);

  // Renamed between two opens: the old name fails, the new one is found.
  std::filesystem::rename(disk.dir.file("INDIV2.DAT"), disk.dir.file("Indiv2.Dat"));
  EXPECT_EQ(names.open(disk.fs, disk.path("indiv2.dat"), os::OpenMode::read_only)->length(), 92u);
  EXPECT_EQ(disk.faulty.count(os::FileOp::find), 2);

  names.forget();
  names.open(disk.fs, disk.path("indiv2.dat"), os::OpenMode::read_only);
  EXPECT_EQ(disk.faulty.count(os::FileOp::find), 3);

  std::filesystem::remove(disk.dir.file("Indiv2.Dat"));
  try {
    names.open(disk.fs, disk.path("indiv2.dat"), os::OpenMode::read_only);
    FAIL() << "a file that is gone was opened";
  } catch (const os::FileError& e) {
    EXPECT_EQ(e.code(), ENOENT);
  }
}

// The size seen when a file is opened is its length until the file writes.
TEST(PosixFile, LengthFollowsTheFilesOwnWrites) {
  Disk disk;
  disk.put("NOTES2.DAT", Bytes(256, 0));
  const auto posix = os::make_posix_file_system();
  auto reader = posix->open(disk.dir.file("NOTES2.DAT"), os::OpenMode::read_only);
  EXPECT_EQ(reader->length(), 256u);
  auto writer = posix->open(disk.dir.file("NOTES2.DAT"), os::OpenMode::read_write);
  const Bytes more(128, 7);
  writer->write_at(256, more);
  EXPECT_EQ(writer->length(), 384u);
  EXPECT_EQ(posix->open(disk.dir.file("NOTES2.DAT"), os::OpenMode::read_only)->length(), 384u);
}

// A stamp right after a look at the length is that look (the file is not
// looked at twice in a row), but only once: the next stamp, or one after
// the file's own write, looks afresh and sees what others wrote.
TEST(PosixFile, AStampAfterTheLengthLooksAgainOnlyWhenItMayHaveChanged) {
  Disk disk;
  disk.put("INDIV2.DAT", Bytes(92, 0));
  const auto posix = os::make_posix_file_system();
  auto held = posix->open(disk.dir.file("INDIV2.DAT"), os::OpenMode::read_write);
  auto other = posix->open(disk.dir.file("INDIV2.DAT"), os::OpenMode::read_write);
  EXPECT_EQ(held->length(), 92u);
  EXPECT_EQ(held->stamp().size, 92u);
  other->write_at(92, Bytes(92, 1));
  EXPECT_EQ(held->stamp().size, 184u);

  EXPECT_EQ(held->length(), 184u);
  held->write_at(184, Bytes(92, 2));
  EXPECT_EQ(held->stamp().size, 276u);
}

// Only regular files are opened: anything else is refused at once, named
// by its kind, before any read; a FIFO without a writer does not hang the
// open.
TEST(PosixFile, OpensOnlyRegularFiles) {
  Disk disk;
  const std::string fifo = disk.dir.file("FIFO.DAT");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = disk.dir.file("FOLDER.DAT");
  std::filesystem::create_directory(folder);
  struct Case {
    std::string path;
    int code;
    std::string detail;
  } cases[] = {
      {fifo, 0, "a FIFO, not a regular file"},
      {"/dev/zero", 0, "a device, not a regular file"},
      {folder, EISDIR, ""},
  };
  const auto posix = os::make_posix_file_system();
  for (const Case& c : cases) {
    for (os::OpenMode mode : {os::OpenMode::read_only, os::OpenMode::read_write}) {
      try {
        posix->open(c.path, mode);
        ADD_FAILURE() << c.path << " was opened";
      } catch (const os::FileError& e) {
        EXPECT_EQ(e.code(), c.code) << c.path;
        EXPECT_EQ(e.detail(), c.detail) << c.path;
      }
    }
  }
}

}  // namespace
}  // namespace quillet::paf

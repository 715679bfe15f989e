// The stamp of a path is that of the file its name reaches now: the same
// as the open file's while nothing changed, another identity once a file
// is renamed over the name, and a failure naming the path when the name is
// gone. The POSIX file system looks without opening; one without a look of
// its own opens the name.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "os/file_error.h"
#include "os/file_system.h"
#include "support/temp_dir.h"

namespace quillet::os {
namespace {

using testing::TempDir;

// Only what every file system has: the stamp of a path comes from the
// default, through open.
class OpeningOnly : public FileSystem {
 public:
  explicit OpeningOnly(FileSystem& real) : real_(real) {}
  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
    return real_.open(path, mode);
  }
  void remove(const std::string& path) override { real_.remove(path); }
  Found find(const std::string& path) override { return real_.find(path); }

 private:
  FileSystem& real_;
};

bool same_file(const FileStamp& a, const FileStamp& b) {
  return a.device == b.device && a.inode == b.inode;
}

TEST(PathStamp, SeesAFileReplacedUnderItsName) {
  const auto posix = make_posix_file_system(".");
  OpeningOnly opening(*posix);
  for (FileSystem* fs : {posix.get(), static_cast<FileSystem*>(&opening)}) {
    SCOPED_TRACE(fs == posix.get() ? "POSIX" : "through open");
    TempDir dir;
    const std::string path = dir.file("NOTES2.DAT");
    testing::write_file(path, "old bytes");
    const auto held = fs->open(path, OpenMode::read_write);
    EXPECT_EQ(fs->stamp(path), held->stamp());

    testing::write_file(dir.file("NOTES2.NEW"), "old bytes");
    std::filesystem::rename(dir.file("NOTES2.NEW"), path);
    EXPECT_FALSE(same_file(fs->stamp(path), held->stamp()));
    EXPECT_TRUE(same_file(held->stamp(), held->stamp()));  // the open file sees nothing

    std::filesystem::remove(path);
    try {
      (void)fs->stamp(path);
      ADD_FAILURE() << "a name that is gone has a stamp";
    } catch (const FileError& e) {
      EXPECT_EQ(e.code(), ENOENT);
      EXPECT_EQ(e.path(), path);
    }
    held->close();
  }
}

}  // namespace
}  // namespace quillet::os

// Reading a file leaves its access time as it was when the reader owns the
// file, and reads another user's file all the same.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>

#include "os/file_system.h"
#include "support/temp_dir.h"

namespace quillet::os {
namespace {

using testing::TempDir;

struct timespec access_time(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_atim;
}

std::string read_all(FileSystem& fs, const std::string& path) {
  auto file = fs.open(path, OpenMode::read_only);
  std::array<std::uint8_t, 64> buffer{};
  const std::size_t n = file->read_at(0, buffer);
  file->close();
  return {buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n)};
}

TEST(PosixRead, KeepsTheAccessTimeOfTheOwnersFile) {
  TempDir dir;
  const std::string path = dir.file("text.txt");
  testing::write_file(path, "a line\n");
  // An access time far before the change, which any read would move on.
  const struct timespec times[2] = {{1000, 0}, {0, UTIME_OMIT}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  // Only where the file system itself honours the flag.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOATIME);
  char byte = 0;
  const bool honoured = fd >= 0 && ::read(fd, &byte, 1) == 1 && access_time(path).tv_sec == 1000;
  if (fd >= 0) ::close(fd);
  if (!honoured) GTEST_SKIP() << "this file system keeps no access time as asked";
  const auto fs = make_posix_file_system(".");
  EXPECT_EQ(read_all(*fs, path), "a line\n");
  EXPECT_EQ(access_time(path).tv_sec, 1000);
}

TEST(PosixRead, ReadsAFileOfAnotherOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  TempDir dir;
  const std::string path = dir.file("text.txt");
  testing::write_file(path, "theirs\n");
  ASSERT_EQ(::chmod(dir.str().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another user, who may read the file but not keep its access time.
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) _exit(3);
    const auto fs = make_posix_file_system(".");
    _exit(read_all(*fs, path) == "theirs\n" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "this process cannot become another user here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace quillet::os

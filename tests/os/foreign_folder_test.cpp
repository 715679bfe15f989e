// A file opened in a folder that someone other than the user running
// controls (another user's, or one others may write) is opened without
// following a link, and only when it is one the folder's owner could have
// written: root working on another user's files does only what that user
// could do. In the user's own private folder a link is followed, as it
// always was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "os/file_error.h"
#include "os/file_system.h"
#include "support/temp_dir.h"

namespace quillet::os {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr unsigned kUser = 4242;   // the folder's owner
constexpr unsigned kThird = 4343;  // someone else again

struct Place {
  TempDir folder;     // where the file is opened
  TempDir elsewhere;  // the user running's private files
  std::string name() const { return folder.file("NOTES2.DAT"); }
  std::string secret() const { return elsewhere.file("secret"); }
  void give_folder_away() const {
    ASSERT_EQ(::chmod(folder.str().c_str(), 0755), 0);
    ASSERT_EQ(::chown(folder.str().c_str(), kUser, kUser), 0);
  }
};

struct Case {
  const char* what;
  bool needs_root;
  std::function<void(const Place&)> make;
  OpenMode mode;
  const char* refusal;  // a piece of the refusal's detail; null: opened
};

// Opens the name and, when that works, writes into what it opened, as a
// run would; gives back the refusal's detail, empty when it opened.
std::string open_and_write(FileSystem& fs, const std::string& path, OpenMode mode) {
  try {
    auto file = fs.open(path, mode);
    std::array<std::uint8_t, 8> bytes{};
    if (mode == OpenMode::read_write) {
      const std::string payload = "payload";
      file->write_at(
          0, std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()));
    } else {
      file->read_at(0, bytes);
    }
    file->close();
  } catch (const FileError& e) {
    return e.detail().empty() ? e.reason() : e.detail();
  }
  return {};
}

TEST(ForeignFolder, FollowsNoLinkAndUsesOnlyWhatTheOwnerCouldHaveWritten) {
  const bool root = ::geteuid() == 0;
  const auto link_to_secret = [](const Place& p) {
    fs::create_symlink(p.secret(), p.name());
    ASSERT_EQ(::lchown(p.name().c_str(), kUser, kUser), 0);
  };
  const Case cases[] = {
      {"another user's folder, a link to the user running's file, written", true,
       [&](const Place& p) {
         p.give_folder_away();
         link_to_secret(p);
       },
       OpenMode::read_write, "a symbolic link in a folder another user controls"},
      {"another user's folder, a link to the user running's file, read", true,
       [&](const Place& p) {
         p.give_folder_away();
         link_to_secret(p);
       },
       OpenMode::read_only, "a symbolic link in a folder another user controls"},
      {"another user's folder, a third user's file", true,
       [](const Place& p) {
         p.give_folder_away();
         write_file(p.name(), "theirs");
         ASSERT_EQ(::chown(p.name().c_str(), kThird, kThird), 0);
       },
       OpenMode::read_write, "a file of a third user"},
      {"another user's folder, the user running's file with another name elsewhere", true,
       [](const Place& p) {
         p.give_folder_away();
         fs::create_hard_link(p.secret(), p.name());
       },
       OpenMode::read_only, "a file with other names"},
      {"another user's folder, that user's own file", true,
       [](const Place& p) {
         p.give_folder_away();
         write_file(p.name(), "theirs");
         ASSERT_EQ(::chown(p.name().c_str(), kUser, kUser), 0);
       },
       OpenMode::read_write, nullptr},
      {"another user's folder, the user running's file of one name", true,
       [](const Place& p) {
         p.give_folder_away();
         write_file(p.name(), "mine");
       },
       OpenMode::read_write, nullptr},
      {"the user's own folder that others may write, a link", false,
       [&](const Place& p) {
         ASSERT_EQ(::chmod(p.folder.str().c_str(), 0777), 0);
         fs::create_symlink(p.secret(), p.name());
       },
       OpenMode::read_write, "a symbolic link in a folder another user controls"},
  };
  const auto posix = make_posix_file_system(".");
  for (const Case& c : cases) {
    if (c.needs_root && !root) continue;
    Place p;
    write_file(p.secret(), "secret");
    ASSERT_EQ(::chmod(p.secret().c_str(), 0600), 0);
    c.make(p);
    const std::string refusal = open_and_write(*posix, p.name(), c.mode);
    if (c.refusal == nullptr) {
      EXPECT_EQ(refusal, "") << c.what;
      continue;
    }
    EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.what << ": " << refusal;
    EXPECT_NE(refusal.find("run quillet as the folder's owner"), std::string::npos) << c.what;
    EXPECT_EQ(read_file(p.secret()), "secret") << c.what;
  }
}

// The user's own setup, a data file linked to a file of theirs elsewhere
// in a folder only they may write, is written through the link.
TEST(ForeignFolder, FollowsALinkInTheUsersOwnPrivateFolder) {
  Place p;
  write_file(p.secret(), "secret");
  fs::create_symlink(p.secret(), p.name());
  const auto posix = make_posix_file_system(".");
  EXPECT_EQ(open_and_write(*posix, p.name(), OpenMode::read_write), "");
  EXPECT_EQ(read_file(p.secret()), "payload");
  EXPECT_TRUE(fs::is_symlink(p.name()));
}

}  // namespace
}  // namespace quillet::os

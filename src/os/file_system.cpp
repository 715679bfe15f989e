// The defaults of the optional file-system operations: a file system or
// file that does not provide one fails it loudly, or, for the stamp of a
// path, opens the name to take it.
#include "os/file_system.h"

#include <algorithm>
#include <cerrno>

#include "os/file_error.h"

namespace quillet::os {

bool same_file_name(std::string_view a, std::string_view b) {
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return up(x) == up(y); });
}

void File::truncate(std::uint64_t) { throw FileError(FileOp::write, path(), ENOTSUP); }
unsigned File::permissions() { throw FileError(FileOp::permissions, path(), ENOTSUP); }
void File::set_permissions(unsigned) { throw FileError(FileOp::permissions, path(), ENOTSUP); }

FileStamp FileSystem::stamp(const std::string& path) {
  const std::unique_ptr<File> file = open(path, OpenMode::read_only);
  const FileStamp now = file->stamp();
  file->close();
  return now;
}

void FileSystem::make_directory(const std::string& path, unsigned) {
  throw FileError(FileOp::make_directory, path, ENOTSUP);
}
std::vector<std::string> FileSystem::list(const std::string& dir) {
  throw FileError(FileOp::list, dir, ENOTSUP);
}
void FileSystem::rename(const std::string& from, const std::string&) {
  throw FileError(FileOp::rename, from, ENOTSUP);
}
void FileSystem::remove_directory(const std::string& path) {
  throw FileError(FileOp::remove, path, ENOTSUP);
}
void FileSystem::sync_directory(const std::string& path) {
  throw FileError(FileOp::sync, path, ENOTSUP);
}
std::unique_ptr<Directory> FileSystem::open_directory(const std::string& path) {
  throw FileError(FileOp::open, path, ENOTSUP);
}
std::uint32_t FileSystem::user_id() { throw FileError(FileOp::status, "", ENOTSUP); }

}  // namespace quillet::os

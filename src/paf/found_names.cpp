#include "paf/found_names.h"

#include <algorithm>
#include <cerrno>

#include "paf/dos_path.h"
#include "paf/file_error.h"

namespace quillet::paf {

std::unique_ptr<File> FoundNames::open(FileSystem& fs, const std::string& path, OpenMode mode) {
  const auto it = std::find_if(names_.begin(), names_.end(),
                               [&](const auto& entry) { return entry.first == path; });
  if (it != names_.end()) {
    try {
      return fs.open(it->second, mode);
    } catch (const FileError& e) {
      if (e.code() != ENOENT) throw;
      names_.erase(it);
    }
  }
  const Found found = fs.find(host_path(path));
  if (found.kind != Found::Kind::file) throw FileError(FileOp::open, path, ENOENT);
  auto file = fs.open(found.path, mode);
  names_.emplace_back(path, found.path);
  return file;
}

}  // namespace quillet::paf

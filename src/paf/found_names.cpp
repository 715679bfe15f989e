/*
 * Opens a file through its remembered host path and searches the directory only when there is none
 * or it no longer exists.
 */
#include "paf/found_names.h"

#include <algorithm>
#include <cerrno>

#include "os/file_error.h"
#include "paf/record_file.h"

namespace quillet::paf {

std::unique_ptr<os::File> FoundNames::open(os::FileSystem& fs, const std::string& path,
                                           os::OpenMode mode) {
  const auto it = std::find_if(names_.begin(), names_.end(),
                               [&](const auto& entry) { return entry.first == path; });
  if (it != names_.end()) {
    try {
      return fs.open(it->second, mode);
    } catch (const os::FileError& e) {
      if (e.code() != ENOENT) throw;
      names_.erase(it);
    }
  }
  std::string found = find_or_fail(fs, path);
  auto file = fs.open(found, mode);
  // Stored only after the open succeeded and any stale entry was erased, so a path has at most one
  // entry.
  names_.emplace_back(path, std::move(found));
  return file;
}

}  // namespace quillet::paf

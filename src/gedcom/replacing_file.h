// A file that replaces another only when it is whole: written to a new
// temporary file in the same folder, synced, and renamed over the name at
// the end, so that the name holds the old file or the new one whole and
// never half of one. A link planted under either name is never followed:
// the temporary file is created new (a name that is there, a link
// included, is passed over) and the rename replaces a link itself. The
// new file is created with the modes the user's umask leaves of 0644.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "os/file_system.h"

namespace quillet::gedcom {

class ReplacingFile {
 public:
  // Creates the temporary file beside `name` in `folder` (a host path
  // ending in '/', or "" for the current folder). A failure of the
  // machine throws os::FileError. REQUIRES: `fs` outlives this.
  ReplacingFile(os::FileSystem& fs, std::string folder, std::string name);
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  // Removes the temporary file unless it was committed.
  ~ReplacingFile();

  void write(std::string_view bytes);
  // Syncs and closes the temporary file, renames it over the name and
  // syncs the folder. When that last sync fails (and throws), the new
  // file is in place already but a power loss may yet take it back:
  // in_place() tells.
  void commit();
  bool in_place() const { return in_place_; }
  // Closes and removes the temporary file; its failures are ignored, as
  // the name was never touched.
  void abandon() noexcept;

  const std::string& temporary_path() const { return temporary_; }

 private:
  os::FileSystem& fs_;
  std::string folder_;
  std::string name_;
  std::string temporary_;
  std::unique_ptr<os::File> file_;
  std::uint64_t written_ = 0;
  bool done_ = false;
  bool in_place_ = false;
};

}  // namespace quillet::gedcom

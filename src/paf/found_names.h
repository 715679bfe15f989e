// The names under which a run's files were found. A run over many
// individuals opens INDIV2.DAT, NOTES2.DAT and the text file once per
// individual; a database does not change its file names between two
// individuals, so each is looked up in its directory (a case-insensitive
// scan) once per run instead of once per open. A name that has gone since
// is looked up again, so a stale entry never makes an open fail that a
// fresh lookup would let through.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "os/file_system.h"

namespace quillet::paf {

class FoundNames {
 public:
  // As open_found (record_file.h): the file named by the DOS-style `path`,
  // found without regard to case, opened with `mode`.
  std::unique_ptr<os::File> open(os::FileSystem& fs, const std::string& path, os::OpenMode mode);
  // Forgets every name: the next open looks it up again.
  void forget() { names_.clear(); }

 private:
  std::vector<std::pair<std::string, std::string>> names_;  // typed path, found host path
};

}  // namespace quillet::paf

// The database a run writes to: its data directory and the paths of its
// four files, derived once from the directory as typed (DOS style, ending
// in its separator, or "" for the current directory). The files are found
// under these names without regard to case when they are opened.
#pragma once

#include <string>
#include <string_view>

#include "paf/data_files.h"

namespace quillet::notes {

struct Database {
  std::string data_dir;
  std::string indiv;
  std::string names;
  std::string marriages;
  std::string notes;

  static Database in(std::string_view data_dir) {
    paf::DataFilePaths p = paf::data_file_paths(data_dir);
    return {std::string(data_dir), std::move(p.indiv), std::move(p.names), std::move(p.marriages),
            std::move(p.notes)};
  }
  bool operator==(const Database&) const = default;
};

}  // namespace quillet::notes

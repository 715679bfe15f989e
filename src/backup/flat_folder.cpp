/*
 * Picks one backup's files out of the shared folder by prefix, returning names the other methods
 * prefix again.
 */
#include "backup/internal/flat_folder.h"

namespace quillet::backup {

std::vector<std::string> FlatFolder::list() {
  std::vector<std::string> names;
  for (const std::string& name : top_.list()) {
    if (name.size() > prefix_.size() && name.starts_with(prefix_)) {
      names.push_back(name.substr(prefix_.size()));
    }
  }
  return names;
}

}  // namespace quillet::backup

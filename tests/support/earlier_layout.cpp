#include "support/earlier_layout.h"

#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace quillet::testing {

void to_earlier_layout(const std::string& folder) {
  namespace fs = std::filesystem;
  const std::string both = read_file(folder + "manifest-run.txt");
  const std::size_t record = both.find("quillet run record");
  std::string manifest = both.substr(0, record);
  // The after part was written into the manifest itself.
  if (fs::exists(folder + "manifest-after.txt")) {
    manifest = read_file(folder + "manifest-after.txt");
    fs::remove(folder + "manifest-after.txt");
  }
  write_file(folder + "manifest.txt", manifest);
  if (record != std::string::npos) write_file(folder + "run-record.txt", both.substr(record));
  fs::remove(folder + "manifest-run.txt");
  for (const char* name : {"manifest.txt", "run-record.txt"}) {
    if (fs::exists(folder + name)) ::chmod((folder + name).c_str(), 0600);
  }
}

}  // namespace quillet::testing

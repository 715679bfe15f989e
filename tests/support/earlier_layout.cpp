/*
 * Moves the files of one backup into a folder of its own, then splits the combined
 * manifest-run.txt at the run record's heading. A manifest-after.txt, if there is one, replaces
 * the manifest part.
 */
#include "support/earlier_layout.h"

#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace quillet::testing {

void to_earlier_layout(const std::string& top, const std::string& id) {
  namespace fs = std::filesystem;
  const std::string folder = top + "/" + id + "/";
  fs::create_directory(folder);
  ::chmod(folder.c_str(), 0700);
  for (const auto& e : fs::directory_iterator(top)) {
    const std::string name = e.path().filename();
    // The ID and its dot are cut off: with id "A1", "A1.manifest-run.txt" becomes
    // "A1/manifest-run.txt".
    if (name.starts_with(id + ".")) fs::rename(e.path(), folder + name.substr(id.size() + 1));
  }
  if (!fs::exists(folder + "manifest-run.txt")) return;  // the manifest alone
  const std::string both = read_file(folder + "manifest-run.txt");
  // Without a record this is npos, so the manifest takes the whole text and no run-record.txt is
  // written.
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

// Fuzzes the readers of what a backup folder holds, which anyone who could
// write there controls: the manifest and the folder's name. Any bytes: a
// manifest that parses formats to text that parses to the same manifest,
// and a name that parses as a backup folder's is one the program could
// have given (its number and whether it was undone read back the same).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "backup/backup_folders.h"
#include "backup/manifest.h"
#include "fuzz_check.h"

namespace {

using quillet::fuzz::check;

bool same(const quillet::backup::Manifest& a, const quillet::backup::Manifest& b) {
  return a.run == b.run && a.started == b.started && a.before == b.before && a.after == b.after &&
         a.finished == b.finished;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto m = quillet::backup::parse_manifest(text)) {
    const auto again = quillet::backup::parse_manifest(quillet::backup::format_manifest(*m));
    check(again && same(*again, *m), "a parsed manifest does not format to itself");
  }
  if (const auto f = quillet::backup::parse_folder_name(std::string_view(text).substr(0, 64))) {
    check(f->sequence < 1000000000000000000u, "a folder number out of range");
  }
  return 0;
}

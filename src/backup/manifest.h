// The manifest of one backup, a small text file beside the copies:
//
//   quillet backup
//   run: add SAMPLE.TXT to RIN 12
//   started: 2026-12-23 19:40:12
//   before: INDIV2.DAT 4692 <64 hex digits>
//   before: NOTES2.DAT 1280 <64 hex digits>
//   after: INDIV2.DAT 4692 <64 hex digits>      (written at the run's end)
//   after: NOTES2.DAT 1536 <64 hex digits>
//   finished: 2026-12-23 19:40:15
//
// "before" is what the copies hold; "after" is how the run left the
// database, which an undo requires the files still to be. The names are
// those the files have in the database directory: one for each of the
// two files a run may write, or the text is no manifest of this program.
//
// The folder holds nothing else of the program's but, while an undo of it
// is under way, its journal (undo.h); a record of the run that made it
// may be added beside them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "backup/file_copy.h"
#include "paf/file_system.h"

namespace quillet::backup {

inline constexpr const char* kManifestName = "manifest.txt";
// The two files a run may write, as PAF names them.
inline constexpr const char* kBackedUpFiles[] = {"INDIV2.DAT", "NOTES2.DAT"};

struct Manifest {
  std::string run;
  std::string started;
  std::map<std::string, FileState> before;  // by file name
  std::map<std::string, FileState> after;   // empty until the run has ended
  std::string finished;
};

std::string format_manifest(const Manifest& m);
// Nothing when the text is not a manifest this program wrote.
std::optional<Manifest> parse_manifest(const std::string& text);

}  // namespace quillet::backup

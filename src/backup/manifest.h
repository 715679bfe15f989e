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
// Where it is kept among the backup's files: a backup made before its run's
// first commit heads the run's record, in one file synced once
// ("manifest-run.txt": the manifest's lines, then the record's,
// run_record.h); one made for other writes is "manifest.txt" alone, and
// the run's record, when it has one, is "run-record.txt" beside it (as in
// every backup made by earlier versions). The manifest is never written
// over. The after part goes into a file of its own at the run's end
// ("manifest-after.txt": the whole manifest, after part included), not
// synced: a power cut that loses it leaves a backup of a run that recorded
// no end, which an undo checks against the run's record. One that does
// not read whole, or does not repeat the manifest's before part, counts
// as none.
//
// The folder holds nothing else of the program's but, while an undo of it
// is under way, its journal (undo.h).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "backup/file_copy.h"
#include "os/file_system.h"

namespace quillet::backup {

inline constexpr const char* kManifestName = "manifest.txt";
inline constexpr const char* kManifestAndRecordName = "manifest-run.txt";
inline constexpr const char* kManifestAfterName = "manifest-after.txt";
// The title of a manifest, its first line.
inline constexpr std::string_view kManifestTitle = "quillet backup";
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
// The after part of `into` from the text of a manifest-after.txt: false,
// and `into` unchanged, unless the text is a whole manifest with an after
// part and an end, and its before part is that of `into`.
bool take_after_part(const std::string& text, Manifest& into);

}  // namespace quillet::backup

// `quillet verify DIR`: proves of every complete backup in
// DIR/quillet-backups/ that undoing it would give back, byte for byte, the
// files its manifest says were there before its run (backup/backup_proof.h),
// without touching the database's files. Any backup that would not is
// named, and the exit status is 1.
#include <ostream>

#include "backup/backup_folders.h"
#include "backup/backup_proof.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/internal/display_text.h"
#include "cli/internal/read_snapshot.h"
#include "os/file_error.h"
#include "unicode/printable.h"

namespace quillet::cli {
namespace {

constexpr std::string_view kWord = "verify";

// No names give an empty string, and three give "a and b and c".
std::string joined(const std::vector<std::string>& names) {
  std::string s;
  for (std::size_t i = 0; i < names.size(); ++i) s += (i == 0 ? "" : " and ") + names[i];
  return s;
}

// One line about a folder; false when undoing it would not give back the
// files.
bool tell(CommandIo& io, const backup::BackupFolder& f, const backup::BackupProof& p) {
  using Verdict = backup::BackupProof::Verdict;
  // Folder and file names come from disk, so they are escaped before they reach the terminal.
  const std::string name = unicode::printable(f.name);
  const std::string files = unicode::printable(joined(p.files));
  switch (p.verdict) {
    case Verdict::sound: {
      io.out << name << ": sound: undoing it gives back";
      const char* between = " ";
      // The manifest is dereferenced under this verdict alone, so a folder without one must never
      // be judged sound. The separator starts as a blank and turns into " and " after the first
      // file.
      for (const auto& [file, state] : f.manifest->before) {
        io.out << between << unicode::printable(file) << " (" << state.size << " bytes)";
        between = " and ";
      }
      io.out << " as before the run of " << unicode::printable(f.manifest->started) << '\n';
      return true;
    }
    case Verdict::half_made:
      io.out << name << ": half-made, no backup: cut short before its run wrote anything; the "
             << "next run removes it\n";
      // Counts as a pass: the run had written nothing, so there is nothing to give back and the
      // exit status is not affected.
      return true;
    case Verdict::damaged:
      io.out << name << ": DAMAGED: " << files << (p.files.size() == 1 ? " does" : " do")
             << " not hold what the manifest says; undo refuses this backup\n";
      return false;
    case Verdict::untrusted:
      // An empty file list here means that the folder itself or its manifest is at fault, not one
      // of the files in it.
      io.out << name
             << ": NOT AS MADE: " << (p.files.empty() ? "the folder or its manifest" : files)
             << " not as this program makes them (its owner's own, folder mode 700, files "
                "mode 600); undo refuses this backup\n";
      return false;
  }
  // Reached only by a value outside the four verdicts, which then counts as a failure.
  return false;
}

}  // namespace

// Proves the folders one after another, with tell printing a line for each, and gathers those that
// fail for one closing complaint. kExitProblems means that the proofs ran and some failed,
// kExitFailed that the check itself could not be completed.
int verify_command(const CommandLine& line, CommandIo& io) {
  std::vector<std::string> failed;
  std::string where;
  try {
    const std::optional<BackupsRead> read = read_backups(io, kWord, line.operands.front());
    if (!read) return kExitFailed;
    where = backup::backups_dir(read->paths.data_dir);
    // Having no backups is a success, not a problem.
    if (read->folders.empty()) {
      io.out << "No backups in " << unicode::printable(where) << " to verify.\n";
      return kExitSound;
    }
    for (const backup::BackupFolder& f : read->folders) {
      // A failed proof does not stop the loop, so one bad backup cannot hide the state of those
      // after it.
      if (!tell(io, f, backup::prove_backup(*read->place.top, f, read->place.trust))) {
        failed.push_back(
            backup::shown_dir(backup::shown_backup(backup::backup_path(read->paths.data_dir, f))));
      }
    }
  } catch (const backup::UntrustedBackups& e) {
    // An exception midway leaves the lines already printed but skips the closing summary, so
    // failures found up to then show only in those lines.
    complain(io, kWord, e.message());
    return kExitFailed;
  } catch (const os::FileError& e) {
    complain(io, kWord, failure_text(e));
    return kExitFailed;
  }
  if (failed.empty()) return kExitSound;
  // Two failed folders give "2 backups would not give back the files: A and B", each by its shown
  // path.
  complain(io, kWord,
           std::to_string(failed.size()) + (failed.size() == 1 ? " backup" : " backups") +
               " would not give back the files: " + joined(failed) +
               "; keep a copy of your own of any you rely on, then remove it");
  return kExitProblems;
}

}  // namespace quillet::cli

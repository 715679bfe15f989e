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
#include "cli/database_files.h"
#include "cli/display_text.h"
#include "paf/data_files.h"
#include "paf/file_error.h"
#include "unicode/printable.h"

namespace quillet::cli {
namespace {

constexpr std::string_view kWord = "verify";

constexpr std::string_view kHelp =
    "Usage: quillet verify DIR\n"
    "\n"
    "Proves of every complete backup in DIR/quillet-backups/ (undone ones\n"
    "too) that undoing it would give back byte-identical files: the copies\n"
    "are read as undo would write them and their sizes and SHA-256 digests\n"
    "compared with the manifest's account of the files before the run. It\n"
    "also checks that each folder and copy is as this program makes them,\n"
    "since undo uses no other. The database's own files are not touched.\n"
    "A half-made backup (cut short while it was made, before its run wrote\n"
    "anything) is no backup and is named as such; the next run removes it.\n"
    "\n"
    "Exit status: 0 when every backup would give back its files, 1 when any\n"
    "would not (each is named), 2 when the backups cannot be read or the\n"
    "command line is wrong.\n";

std::string joined(const std::vector<std::string>& names) {
  std::string s;
  for (std::size_t i = 0; i < names.size(); ++i) s += (i == 0 ? "" : " and ") + names[i];
  return s;
}

// One line about a folder; false when undoing it would not give back the
// files.
bool tell(CommandIo& io, const backup::BackupFolder& f, const backup::BackupProof& p) {
  using Verdict = backup::BackupProof::Verdict;
  const std::string name = unicode::printable(f.name);
  const std::string files = unicode::printable(joined(p.files));
  switch (p.verdict) {
    case Verdict::sound: {
      io.out << name << ": sound: undoing it gives back";
      const char* between = " ";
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
      return true;
    case Verdict::damaged:
      io.out << name << ": DAMAGED: " << files << (p.files.size() == 1 ? " does" : " do")
             << " not hold what the manifest says; undo refuses this backup\n";
      return false;
    case Verdict::untrusted:
      io.out << name
             << ": NOT AS MADE: " << (p.files.empty() ? "the folder or its manifest" : files)
             << " not as this program makes them (its owner's own, folder mode 700, files "
                "mode 600); undo refuses this backup\n";
      return false;
  }
  return false;
}

}  // namespace

int verify_command(std::span<const std::string> given, CommandIo& io) {
  if (wants_help(given)) {
    io.out << kHelp;
    return kExitSound;
  }
  const std::optional<std::vector<std::string>> operands = operands_of(given, io, kWord);
  if (!operands) return kExitFailed;
  if (operands->size() != 1) {
    complain(io, kWord, "one database directory is needed; see quillet verify --help");
    return kExitFailed;
  }
  std::vector<std::string> failed;
  std::string where;
  try {
    const std::optional<DatabasePaths> paths =
        find_database(io, kWord, operands->front(), {paf::kIndivFileName});
    if (!paths) return kExitFailed;
    where = backup::backups_dir(paths->data_dir);
    const backup::BackupsPlace place = backup::open_backups(io.fs, paths->data_dir, false);
    const std::vector<backup::BackupFolder> folders =
        place.top ? backup::backup_folders(*place.top, place.trust)
                  : std::vector<backup::BackupFolder>{};
    if (folders.empty()) {
      io.out << "No backups in " << unicode::printable(where) << " to verify.\n";
      return kExitSound;
    }
    for (const backup::BackupFolder& f : folders) {
      if (!tell(io, f, backup::prove_backup(*place.top, f, place.trust))) {
        failed.push_back(where + f.name);
      }
    }
  } catch (const backup::UntrustedBackups& e) {
    complain(io, kWord, e.message());
    return kExitFailed;
  } catch (const paf::FileError& e) {
    complain(io, kWord, failure_text(e));
    return kExitFailed;
  }
  if (failed.empty()) return kExitSound;
  complain(io, kWord,
           std::to_string(failed.size()) + (failed.size() == 1 ? " backup" : " backups") +
               " would not give back the files: " + joined(failed) +
               "; keep a copy of your own of any you rely on, then remove it");
  return kExitProblems;
}

}  // namespace quillet::cli

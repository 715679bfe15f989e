// `quillet undo DIR`: puts back INDIV2.DAT and NOTES2.DAT as the latest
// backup holds them, when both are still exactly as the run that made it
// left them, writing into the files themselves; finishes an undo that was
// cut short; otherwise refuses, names the file that changed and says how
// to restore by hand.
#include <ostream>

#include "backup/backup_folders.h"
#include "backup/database_backup.h"
#include "backup/undo.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/database_files.h"
#include "cli/display_text.h"
#include "paf/data_files.h"
#include "paf/dos_path.h"
#include "paf/file_error.h"
#include "paf/record_file.h"
#include "unicode/printable.h"

namespace quillet::cli {
namespace {

constexpr std::string_view kWord = "undo";

constexpr std::string_view kHelp =
    "Usage: quillet undo DIR\n"
    "\n"
    "Puts back INDIV2.DAT and NOTES2.DAT of the database in DIR as they were\n"
    "before the latest run that wrote to them, from the backup that run made\n"
    "in DIR/quillet-backups/. It does so only when both files are still\n"
    "exactly as that run left them, and only from a backup it made itself;\n"
    "otherwise it changes nothing and says why and how to restore by hand.\n"
    "The bytes are written into the files themselves, which keep their\n"
    "links, owner, group and mode. An undo that is cut short (a kill, a full\n"
    "disk, a power loss) leaves the database refused for writing until\n"
    "undo is run again, which finishes it. A further undo goes back to the\n"
    "backup before.\n"
    "\n"
    "Exit status: 0 when the files were put back, 1 when the undo was\n"
    "refused, 2 when there is no backup or the files cannot be read.\n";

std::string joined(const std::vector<std::string>& names) {
  std::string s;
  for (std::size_t i = 0; i < names.size(); ++i) s += (i == 0 ? "" : " and ") + names[i];
  return s;
}

std::string by_hand(const backup::UndoReport& r, const std::string& data_dir) {
  std::string s =
      "To put back the files as they were before that run all the same, and lose what "
      "changed since, copy them by hand over the files (cp writes into them, which keep their "
      "owner and mode):\n";
  for (const auto& [name, state] : r.manifest.before) {
    s += "  cp " + unicode::shell_path(r.folder + name) + " " +
         unicode::shell_path(data_dir + name) + "\n";
  }
  return s;
}

// An undo cut short whose backup cannot finish it: what is left to do by
// hand before any run writes to the database again.
void tell_stuck(CommandIo& io, const backup::UndoReport& r, const std::string& data_dir) {
  if (!r.cut_short) return;
  io.err << "An undo from that backup was cut short, and every run refuses the database until "
            "the files are put right. ";
  io.err << by_hand(r, data_dir);
  io.err << "then remove " << unicode::shell_path(r.folder + backup::kUndoJournal) << ".\n";
}

// What an undo that put the files back says it did.
void tell_restored(CommandIo& io, const backup::UndoReport& r, const std::string& run) {
  if (r.cut_short) {
    io.out << "Finished the undo that was cut short: "
           << unicode::printable(joined(r.manifest_names()))
           << (r.manifest_names().size() == 1 ? " is as it was before "
                                              : " are as they were before ")
           << run << ", from " << unicode::printable(r.folder) << ".\n";
  } else if (r.files.empty()) {
    io.out << "The files already hold what " << unicode::printable(r.folder)
           << " holds; that backup is now marked as undone.\n";
  } else {
    io.out << "Put back " << unicode::printable(joined(r.files))
           << (r.files.size() == 1 ? " as it was before " : " as they were before ") << run
           << ", from " << unicode::printable(r.folder) << ".\n";
  }
}

}  // namespace

int undo_command(std::span<const std::string> given, CommandIo& io) {
  if (wants_help(given)) {
    io.out << kHelp;
    return kExitSound;
  }
  const std::optional<std::vector<std::string>> operands = operands_of(given, io, kWord);
  if (!operands) return kExitFailed;
  const std::span<const std::string> args = *operands;
  if (args.size() != 1) {
    complain(io, kWord, "one database directory is needed; see quillet undo --help");
    return kExitFailed;
  }
  const std::string data_dir = database_paths(args[0]).data_dir;
  using Outcome = backup::UndoReport::Outcome;
  try {
    const std::optional<DatabasePaths> paths =
        find_database(io, kWord, args[0], {paf::kIndivFileName, paf::kNotesFileName});
    if (!paths) return kExitFailed;
    // No other program may write the database while its files are put back.
    auto indiv_lock = paf::open_found(io.fs, paths->indiv, paf::OpenMode::read_write);
    auto notes_lock = paf::open_found(io.fs, paths->notes, paf::OpenMode::read_write);
    if (!indiv_lock->try_lock() || !notes_lock->try_lock()) {
      complain(
          io, kWord,
          "the database in " + args[0] + " is in use by another program; nothing was put back");
      return kExitFailed;
    }
    const std::string shown = unicode::shell_path(args[0]);
    backup::UndoReport r;
    try {
      r = backup::undo_latest(io.fs, data_dir);
    } catch (const backup::UntrustedBackups& e) {
      complain(io, kWord, e.message() + "; nothing was put back");
      return kExitProblems;
    } catch (const paf::FileError& e) {
      std::string advice;
      try {
        advice = backup::undo_cut_short(io.fs, data_dir, shown);
      } catch (const paf::FileError&) {
      }
      complain(io, kWord, failure_text(e) + (advice.empty() ? "" : "; " + advice));
      return kExitFailed;
    }
    // The manifest is read from disk, and its run names a text file.
    const std::string run =
        unicode::printable("the run of " + r.manifest.started + " (" + r.manifest.run + ")");
    switch (r.outcome) {
      case Outcome::restored: tell_restored(io, r, run); return kExitSound;
      case Outcome::no_backup:
        complain(io, kWord, "there is no backup to undo in " + backup::backups_dir(data_dir));
        return kExitFailed;
      case Outcome::unfinished:
        complain(io, kWord,
                 run + " did not finish, and " + joined(r.files) +
                     (r.files.size() == 1 ? " holds" : " hold") +
                     " changes that its record of what it was about to write does not "
                     "account for; nothing was put back.");
        io.err << by_hand(r, data_dir);
        return kExitProblems;
      case Outcome::changed:
        complain(io, kWord,
                 joined(r.files) + (r.files.size() == 1 ? " has" : " have") + " changed since " +
                     run + " left " + (r.files.size() == 1 ? "it" : "them") +
                     "; nothing was put back.");
        io.err << by_hand(r, data_dir);
        return kExitProblems;
      case Outcome::damaged:
        complain(io, kWord,
                 "the backup in " + r.folder + " is damaged: " + joined(r.files) +
                     " does not hold what its manifest says; nothing was put back.");
        tell_stuck(io, r, data_dir);
        return kExitProblems;
      case Outcome::untrusted:
        complain(io, kWord,
                 "the backup in " + r.folder + " is not as this program makes its backups (" +
                     joined(r.files) +
                     " must be its owner's own files of mode 600); nothing was put back.");
        tell_stuck(io, r, data_dir);
        return kExitProblems;
    }
  } catch (const paf::FileError& e) {
    complain(io, kWord, failure_text(e));
  }
  return kExitFailed;
}

}  // namespace quillet::cli

// `quillet undo DIR`: puts back INDIV2.DAT and NOTES2.DAT as the latest
// backup holds them, when both are still exactly as the run that made it
// left them, writing into the files themselves; finishes an undo that was
// cut short; otherwise refuses, names the file that changed and says how
// to restore by hand.
#include <optional>
#include <ostream>

#include "backup/backup_folders.h"
#include "backup/database_backup.h"
#include "backup/undo.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/internal/database_files.h"
#include "cli/internal/display_text.h"
#include "cli/internal/removal_report.h"
#include "cli/internal/run_removal.h"
#include "cli/keep_option.h"
#include "notes/database_gate.h"
#include "os/file_error.h"
#include "paf/data_files.h"
#include "paf/dos_path.h"
#include "paf/record_file.h"
#include "unicode/printable.h"

namespace quillet::cli {
namespace {

constexpr std::string_view kWord = "undo";

std::string joined(const std::vector<std::string>& names) {
  std::string s;
  for (std::size_t i = 0; i < names.size(); ++i) s += (i == 0 ? "" : " and ") + names[i];
  return s;
}

// Gives one cp line for each file the manifest lists. Folder and name are joined without a
// separator, so both r.folder and data_dir must end in one. Paths go through shell_path because
// the user is meant to paste the lines into a shell.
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
  // Without an undo cut short there is nothing to put right, so the refusal told by the caller is
  // enough.
  if (!r.cut_short) return;
  io.err << "An undo from that backup was cut short, and every run refuses the database until "
            "the files are put right. ";
  io.err << by_hand(r, data_dir);
  // Removing the journal has to be the last step: it marks the undo as unfinished, and without it
  // a run could write to files that are only partly put back.
  io.err << "then remove " << unicode::shell_path(r.folder + backup::kUndoJournal) << ".\n";
}

// What an undo that put the files back says it did.
void tell_restored(CommandIo& io, const backup::UndoReport& r, const std::string& run) {
  if (r.cut_short) {
    io.out << "Finished the undo that was cut short: "
           << unicode::printable(joined(r.manifest_names()))
           << (r.manifest_names().size() == 1 ? " is as it was before "
                                              : " are as they were before ")
           << run << ", from " << unicode::printable(backup::shown_backup(r.folder)) << ".\n";
  } else if (r.files.empty()) {
    io.out << "The files already hold what " << unicode::printable(backup::shown_backup(r.folder))
           << " holds; that backup is now marked as undone.\n";
  } else {
    io.out << "Put back " << unicode::printable(joined(r.files))
           << (r.files.size() == 1 ? " as it was before " : " as they were before ") << run
           << ", from " << unicode::printable(backup::shown_backup(r.folder)) << ".\n";
  }
}

// quillet undo DIR --run ID [--dry-run]: parses nothing more, runs the
// removal and prints what it did.
int undo_one_run(CommandIo& io, const std::string& dir, const std::string& id, bool dry_run,
                 backup::Keep keep) {
  std::optional<DatabasePaths> paths;
  try {
    paths = find_database(io, kWord, dir, {paf::kIndivFileName, paf::kNotesFileName});
  } catch (const os::FileError& e) {
    complain(io, kWord, failure_text(e));
    return kExitFailed;
  }
  if (!paths) return kExitFailed;
  const RunRemoval r = remove_run(io.fs, *paths, dir, id, dry_run, keep);
  if (r.outcome == RunRemoval::Outcome::refused) {
    complain(io, kWord, r.message);
    return kExitProblems;
  }
  const std::string shown = unicode::shell_path(dir);
  const std::size_t reverted = tell_individuals(io, kWord, r, dry_run);
  const std::string run = removed_run(r);
  if (r.outcome == RunRemoval::Outcome::failed) {
    complain(io, kWord,
             r.backup_folder.empty()
                 ? r.message + "; nothing was taken out"
                 : r.message + "; the lines of " + run +
                       " are out of the individuals listed above, the others are unchanged; "
                       "quillet resume " +
                       shown + " takes them out of the others, or quillet undo " + shown +
                       " puts the files back as they were before this undo");
    if (!r.end_failure.empty()) complain(io, kWord, r.end_failure);
    return kExitFailed;
  }
  if (dry_run) {
    io.out << "Dry run: would take out the lines of " << run << " in " << shown << " from "
           << reverted << " of " << r.individuals.size() << " individuals; nothing was written.\n";
  } else {
    io.out << "Took out the lines of " << run << " in " << shown << " from " << reverted << " of "
           << r.individuals.size() << " individuals.\n";
    if (!r.backup_folder.empty()) {
      io.out << "Backup of the files before: " << unicode::printable(r.backup_folder)
             << " (quillet undo " << shown << " puts them back).\n";
    }
  }
  if (!r.end_failure.empty()) {
    complain(io, kWord, r.end_failure);
    return kExitProblems;
  }
  return reverted == r.individuals.size() ? kExitSound : kExitProblems;
}

// An option that only undo --run takes, given without it: --dry-run, and
// --keep (only undo --run makes a backup of its own); empty when none is.
std::string_view without_run(const CommandLine& line) {
  if (line.has("--run")) return {};
  if (line.has("--dry-run")) return "--dry-run";
  if (line.has(kKeepOption.name)) return kKeepOption.name;
  return {};
}

// undo DIR --run ID with its --dry-run and --keep.
int undo_run_line(CommandIo& io, const CommandLine& line) {
  std::string why;
  const std::optional<backup::Keep> keep = backups_to_keep(line, io.keep_variable, why);
  if (!keep) return refuse_command_line(io, kWord, why);
  return undo_one_run(io, line.operands[0], line.options.at("--run"), line.has("--dry-run"), *keep);
}

}  // namespace

int undo_command(const CommandLine& line, CommandIo& io) {
  const std::span<const std::string> args = line.operands;
  if (line.has("--dry-run") && !line.has("--run")) {
    return refuse_command_line(io, kWord, "--dry-run goes with --run ID");
  }
  if (const std::string_view alone = without_run(line); !alone.empty()) {
    return refuse_command_line(io, kWord, std::string(alone) + " goes with --run ID");
  }
  if (line.has("--run")) return undo_run_line(io, line);
  const std::string data_dir = database_paths(args[0]).data_dir;
  using Outcome = backup::UndoReport::Outcome;
  try {
    const std::optional<DatabasePaths> paths =
        find_database(io, kWord, args[0], {paf::kIndivFileName, paf::kNotesFileName});
    if (!paths) return kExitFailed;
    // No other program may write the database while its files are put
    // back: the locks every writer takes, without a survey (a damaged
    // database is put back all the same).
    paf::FoundNames names;
    const auto indiv_lock = notes::take_write_lock(io.fs, names, paths->indiv);
    const auto notes_lock =
        indiv_lock ? notes::take_write_lock(io.fs, names, paths->notes) : nullptr;
    if (!indiv_lock || !notes_lock) {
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
    } catch (const os::FileError& e) {
      std::string advice;
      try {
        advice = backup::undo_cut_short(io.fs, data_dir, shown);
      } catch (const os::FileError&) {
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
                 "the backup in " + backup::shown_backup(r.folder) +
                     " is damaged: " + joined(r.files) +
                     " does not hold what its manifest says; nothing was put back.");
        tell_stuck(io, r, data_dir);
        return kExitProblems;
      case Outcome::untrusted:
        complain(io, kWord,
                 "the backup in " + backup::shown_backup(r.folder) +
                     " is not as this program makes its backups (" + joined(r.files) +
                     " must be its owner's own files of mode 600); nothing was put back.");
        tell_stuck(io, r, data_dir);
        return kExitProblems;
    }
  } catch (const os::FileError& e) {
    complain(io, kWord, failure_text(e));
  }
  return kExitFailed;
}

}  // namespace quillet::cli

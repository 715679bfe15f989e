// Finishing an undo of a run's lines cut short: the removal over those
// still to do, and what resume says of it.
#include "cli/internal/undo_resume.h"

#include <optional>
#include <ostream>

#include "backup/named_run.h"
#include "cli/internal/display_text.h"
#include "cli/internal/removal_report.h"
#include "cli/internal/run_removal.h"
#include "unicode/printable.h"

namespace quillet::cli {
namespace {

constexpr std::string_view kWord = "resume";

std::string individuals(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " individual" : " individuals");
}

// "the undo of the lines of run FOLDER (RUN)", as the undo's record names
// them (read from disk: escaped).
std::string undo_named(const backup::RunOutline& record) {
  // A record whose run text undo_of_run cannot take apart still gets a name: the parentheses then
  // hold that text whole, and the folder is left blank.
  const std::optional<backup::UndoOfRun> u = backup::undo_of_run(record.run);
  return "the undo of the lines of run " + unicode::printable(u ? u->folder : std::string()) +
         " (" + unicode::printable(u ? u->run : record.run) + ")";
}

// Who has the lines out already, and who is left.
std::string where_it_stands(const UndoResume& u) {
  // With 3 done and RINs 12 and 40 left this reads "3 individuals have the run's lines out
  // already; 2 more to do, from RIN 12".
  std::string s =
      individuals(u.done) + (u.done == 1 ? " has" : " have") + " the run's lines out already";
  // Returning here also keeps front() below from being called on an empty list, which is
  // undefined.
  if (u.rins.empty()) return s + ", and nobody is left to do";
  return s + "; " + std::to_string(u.rins.size()) + " more to do, from RIN " +
         std::to_string(u.rins.front());
}

// Nobody is left: the undo's record is given its end, so that the
// database is no longer taken for one with a run cut short.
int nobody_left(CommandIo& io, const UndoResume& u, const std::string& dir) {
  const std::string named = undo_named(*u.record.record);
  // A dry run has to leave before the record is reopened, since ending the record writes to it.
  if (u.dry_run) {
    io.out << "Would resume " << named << " in " << dir << ": " << where_it_stands(u)
           << ".\nNothing was written.\n";
    return kExitSound;
  }
  // "Resuming" is printed only once close() has returned, so a FileError while the end is written
  // is told as nothing resumed, with no success line before it.
  try {
    backup::RunRecordWriter w =
        backup::RunRecordWriter::reopen(io.fs, u.record.path, *u.record.record);
    w.end(backup::RunEnd::finished);
    w.close();
  } catch (const os::FileError& e) {
    complain(io, kWord, failure_text(e) + "; nothing was resumed");
    return kExitFailed;
  }
  io.out << "Resuming " << named << " in " << dir << ": " << where_it_stands(u) << ".\n";
  return kExitSound;
}

// An empty backup folder is taken as the sign that nothing was written. Otherwise the message
// points at "the individuals listed above", so tell_individuals must have run first. dir is pasted
// into the commands shown and must already be shell-quoted.
int tell_failure(CommandIo& io, const RunRemoval& r, const std::string& dir) {
  complain(io, kWord,
           r.backup_folder.empty()
               ? r.message + "; nothing was resumed"
               : r.message + "; the lines of " + removed_run(r) +
                     " are out of the individuals listed above, the others are as they were; "
                     "quillet resume " +
                     dir + " goes on, and quillet undo " + dir +
                     " puts the files back as they were before this resume");
  if (!r.end_failure.empty()) complain(io, kWord, r.end_failure);
  return kExitFailed;
}

}  // namespace

int resume_undo_run(CommandIo& io, const UndoResume& u) {
  const std::string dir = unicode::shell_path(u.dir);
  // With no RIN left there is nothing to remove, only a record without its end, so finish_removal
  // is not called.
  if (u.rins.empty()) return nobody_left(io, u, dir);
  const std::string named = undo_named(*u.record.record);
  const RunRemoval r =
      finish_removal(io.fs, u.paths, u.dir, {u.gate, u.folder, u.rins}, u.dry_run, u.keep);
  if (r.outcome == RunRemoval::Outcome::refused) {
    // The refusal's own message goes in parentheses when changed files caused it, and otherwise
    // stands alone.
    complain(io, kWord,
             r.changed ? "the files in " + dir + " have changed since " + named +
                             " was cut short (" + r.message + "); nothing was resumed"
                       : r.message + "; nothing was resumed");
    return kExitProblems;
  }
  // Must come before the heading below, or a removal that planned nobody would be announced as
  // resumed.
  if (r.individuals.empty()) return tell_failure(io, r, dir);  // before any was planned
  io.out << (u.dry_run ? "Would resume " : "Resuming ") << named << " in " << dir << ": "
         << where_it_stands(u) << ".\n";
  const std::size_t reverted = tell_individuals(io, kWord, r, u.dry_run);
  if (r.outcome == RunRemoval::Outcome::failed) return tell_failure(io, r, dir);
  if (u.dry_run) {
    // The total counts those done before the cut: 3 done, 2 left and both reverted gives "2 more
    // of 5 individuals".
    io.out << "Dry run: would take out the lines of " << removed_run(r) << " from " << reverted
           << " more of " << individuals(u.done + u.rins.size()) << "; nothing was written.\n";
    return kExitSound;
  }
  io.out << "Took out the lines of " << removed_run(r) << " in " << dir << " from " << reverted
         << " more of " << individuals(u.done + u.rins.size()) << ": the undo is finished.\n";
  if (!r.backup_folder.empty()) {
    io.out << "Backup of the files before this resume: " << unicode::printable(r.backup_folder)
           << " (quillet undo " << dir << " puts them back as the undo cut short left them).\n";
  }
  // The lines are out by now, so the success text stays, and only the exit status and this
  // complaint tell of the failure at the end.
  if (!r.end_failure.empty()) {
    complain(io, kWord, r.end_failure);
    return kExitProblems;
  }
  return kExitSound;
}

}  // namespace quillet::cli

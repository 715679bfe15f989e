// `quillet resume DIR`: finishes the latest run on the database in DIR
// that was cut short. From the run's record (backup/run_record.h) and the
// files it decides who already holds the text (backup/resume_decision.h),
// takes back the blocks reserved for nobody, and runs the run of `quillet
// add` with the recorded text over exactly the individuals still to do, in
// the run's order, with a backup (or none) as the cut-short run had it, all
// under the locks it took before it read the record; a run of own texts
// (quillet add --map) goes on with each individual's own recorded text. An
// undo of a run's lines (quillet undo --run) cut short is finished by taking
// the lines out of those still to do (cli/undo_resume.h).
#include <cstdint>
#include <ostream>
#include <vector>

#include "backup/named_run.h"
#include "backup/record/run_record_file.h"
#include "backup/resume/resume_decision.h"
#include "backup/resume/run_files.h"
#include "backup/resume/to_do_check.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/internal/add_request.h"
#include "cli/internal/display_text.h"
#include "cli/internal/undo_resume.h"
#include "cli/keep_option.h"
#include "notes/database.h"
#include "notes/database_gate.h"
#include "os/file_error.h"
#include "paf/individual_file.h"
#include "paf/notes_file.h"
#include "paf/record_file.h"
#include "run/finish_line.h"
#include "run/recorded_text.h"
#include "run/write_refusal.h"
#include "unicode/printable.h"

namespace quillet::cli {
namespace {

constexpr std::string_view kWord = "resume";

// The RINs still to get the text, in the run's order: those of the group
// cut short whose links were lost while a later one of the group was kept
// (a group's links go out with one sync), then every one from where the
// run stopped. The blocks reserved for the first ones stay reserved and
// reached by no chain, as a kill leaves them: they lie below blocks in
// use, and the text goes into new ones.
std::vector<std::size_t> still_to_do(const backup::RunOutline& record,
                                     const backup::ResumeDecision& d) {
  std::vector<std::size_t> positions(d.gaps.begin(), d.gaps.end());
  for (std::size_t i = d.resume_from; i < record.rins.size(); ++i) positions.push_back(i);
  return positions;
}

std::string run_of(const backup::RunOutline& r) {
  // Read from disk: printed with its control characters escaped.
  if (const std::optional<backup::UndoOfRun> u = backup::undo_of_run(r.run)) {
    return "the undo of the lines of run " + unicode::printable(u->folder) + " (" +
           unicode::printable(u->run) + ")";
  }
  return r.run.empty() ? std::string("the latest run")
                       : "the run \"" + unicode::printable(r.run) + "\"";
}

// What the changed files are, as the refusal names them.
std::string change_text(const backup::ResumeDecision& d) {
  using Change = backup::ResumeDecision::Change;
  switch (d.change) {
    case Change::notes:
      return "the notes of RIN " + std::to_string(d.changed_rin) +
             " are neither as before it nor as after it";
    case Change::header_above:
      return "the header of NOTES2.DAT says that blocks up to " + std::to_string(d.block) +
             " are in use, and the run's record accounts for blocks up to " +
             std::to_string(d.accounted) + " only";
    case Change::block_above:
      return "the notes of RIN " + std::to_string(d.changed_rin) + " reach block " +
             std::to_string(d.block) + ", and the run's record accounts for blocks up to " +
             std::to_string(d.accounted) + " only";
    case Change::no_commits:
      return "the run's record holds none of its commits, so the files cannot be checked "
             "against it";
    case Change::text_held:
      return "RIN " + std::to_string(d.changed_rin) +
             "'s notes already end with this run's text, which its record does not account for";
    case Change::header:
    case Change::none: break;
  }
  return "the header or the length of NOTES2.DAT are neither as before it nor as after it";
}

// The description of the run that finishes `r`: the run it finishes, as
// recorded (without what an earlier resume of it added), and who is left.
std::string resumed_description(const backup::RunOutline& r, std::size_t left) {
  constexpr std::string_view kResumed = ", resumed for ";
  std::string run = r.run.empty() ? std::string("the run cut short") : r.run;
  if (const std::size_t at = run.find(kResumed); at != std::string::npos) run.resize(at);
  return run + std::string(kResumed) + std::to_string(left) +
         (left == 1 ? " individual" : " individuals");
}

// What resume would do, for --dry-run: who holds the text already and
// who would get it, in the run's order; nothing is written, not even the
// take-back of the blocks reserved for nobody.
int tell_preview(CommandIo& io, const backup::RunOutline& record, const backup::ResumeDecision& d,
                 const std::vector<std::size_t>& positions, const std::string& dir) {
  io.out << "Would resume " << run_of(record) << " in " << dir << ": " << d.holding.size()
         << (d.holding.size() == 1 ? " individual holds" : " individuals hold")
         << " the text already";
  if (positions.empty()) {
    io.out << ", and nobody is left to do.\n";
  } else {
    std::vector<std::uint32_t> rins;
    rins.reserve(positions.size());
    for (const std::size_t i : positions) rins.push_back(record.rins[i]);
    io.out << "; " << rins.size()
           << (rins.size() == 1 ? " more would get it: RIN " : " more would get it: RINs ")
           << run::rin_ranges(rins) << ".\n";
  }
  io.out << "Nothing was written.\n";
  return kExitSound;
}

}  // namespace

int resume_command(const CommandLine& line, CommandIo& io) {
  // A bad count is refused before anything is read, as by quillet add.
  std::string bad_keep;
  const std::optional<backup::Keep> keep = backups_to_keep(line, io.keep_variable, bad_keep);
  if (!keep) return refuse_command_line(io, kWord, bad_keep);
  const std::span<const std::string> args = line.operands;
  const DatabasePaths paths = database_paths(args[0]);
  const std::string dir = unicode::shell_path(args[0]);
  // The locks are held from the decision to the end of the resumed run:
  // nobody else writes in between, and a second resume finds the record
  // that this one leaves.
  notes::DatabaseGate gate(io.fs);
  std::optional<backup::FoundRunRecord> found;
  backup::ResumeDecision d;
  std::vector<std::uint32_t> to_do;
  std::vector<std::uint32_t> text_of;  // of each of to_do, in a run of own texts
  try {
    const notes::Database db = notes::Database::in(paths.data_dir);
    if (const std::string why =
            run::why_not_written(io.fs, gate, db, args[0], "nothing was resumed");
        !why.empty()) {
      complain(io, kWord, why);
      return kExitFailed;
    }
    found = backup::latest_run_record(io.fs, paths.data_dir);
    if (!backup::cut_short(found)) {
      io.out << "Nothing to resume in " << dir
             << (found ? ": the latest run there was not cut short.\n"
                       : ": no run was ever recorded there.\n");
      return kExitSound;
    }
    const backup::RunOutline& record = *found->record;
    auto indiv_file = paf::open_found(io.fs, paths.indiv, os::OpenMode::read_only);
    auto notes_file = paf::open_found(io.fs, paths.notes, os::OpenMode::read_write);
    paf::IndividualFile indiv{paf::borrow_records(*indiv_file, paf::IndividualRecord::kSize)};
    paf::NotesFile notes{paf::borrow_records(*notes_file, paf::kNoteRecordSize)};
    // Surveyed again if a file changed since the locks were taken (by a
    // program that does not ask for them).
    if (const std::optional<notes::Refusal> refusal = gate.check(db, nullptr, nullptr)) {
      complain(io, kWord, refusal->text);
      return kExitFailed;
    }
    const backup::GroupsInFile groups(*found->file, record);
    // Every chain the survey under the locks walked is checked against
    // the record: a block in use that the run does not account for is
    // someone else's, or a commit the record lost.
    const backup::RecordedRun run{groups, record.rins, record.end, record.stopped_at};
    d = backup::decide_resume(run, backup::notes_now(notes, *gate.survey()),
                              backup::link_probe(indiv, notes));
    using Outcome = backup::ResumeDecision::Outcome;
    // Those still to do must be as the run left them: a commit the record
    // lost that took no new block shows only in their notes.
    const std::vector<std::size_t> positions = still_to_do(record, d);
    // An undo of a run's lines gives no text: the removal checks that each
    // one still to do holds the lines it takes out.
    const std::optional<std::string> undone = backup::undone_folder(record.run);
    if (d.outcome == Outcome::resumable) {
      const backup::TextEndProbe text_end =
          undone ? backup::TextEndProbe([](std::uint32_t) { return false; })
                 : backup::text_end_probe(indiv, notes, *found->file, record);
      if (auto refusal =
              backup::check_to_do(run, d, positions, backup::link_probe(indiv, notes), text_end)) {
        d = *refusal;
      }
    }
    if (d.outcome == Outcome::changed) {
      complain(io, kWord,
               "the files in " + dir + " have changed since " + run_of(record) +
                   " was cut short (" + change_text(d) + "); nothing was resumed");
      return kExitProblems;
    }
    if (undone) {
      // The blocks reserved for nobody stay reserved: nothing is written
      // before the resumption's own backup.
      notes_file->close();
      indiv_file->close();
      std::vector<std::uint32_t> rins;
      rins.reserve(positions.size());
      for (const std::size_t i : positions) rins.push_back(record.rins[i]);
      return resume_undo_run(io, {gate, paths, args[0], *found, *undone, d.holding.size(),
                                  std::move(rins), line.has("--dry-run"), *keep});
    }
    if (line.has("--dry-run")) return tell_preview(io, record, d, positions, dir);
    backup::take_back_unreached(notes, d);
    notes_file->close();
    indiv_file->close();
    for (const std::size_t i : positions) {
      to_do.push_back(record.rins[i]);
      if (record.own_texts()) text_of.push_back(record.text_of[i]);
    }
    io.out << "Resuming " << run_of(record) << " in " << dir << ": " << d.holding.size()
           << (d.holding.size() == 1 ? " individual holds" : " individuals hold")
           << " the text already";
    if (to_do.empty()) {
      io.out << ", and nobody is left to do.\n";
      backup::RunRecordWriter w = backup::RunRecordWriter::reopen(io.fs, found->path, record);
      w.end(backup::RunEnd::finished);
      w.close();
      return kExitSound;
    }
    io.out << "; " << to_do.size() << " more to do, from RIN " << to_do.front() << ".\n";
  } catch (const backup::DamagedRunRecord& e) {
    complain(io, kWord,
             e.message() + "; nothing was resumed. quillet notes " + dir +
                 " RIN shows who holds the run's text, and quillet add --rins gives it to the "
                 "others");
    return kExitFailed;
  } catch (const os::FileError& e) {
    complain(io, kWord, failure_text(e) + "; nothing was resumed");
    return kExitFailed;
  }

  // The rest is a run of its own, under the same locks, with the texts as
  // recorded.
  const backup::RunOutline& record = *found->record;
  const bool own = record.own_texts();
  AddRequest request;
  request.dir = args[0];
  request.target = AddRequest::Target::rins;
  request.yes = true;
  request.backup = found->path != backup::run_record_path(paths.data_dir, "");
  request.keep = *keep;
  run::ResumedRun resumed{gate, to_do,
                          [&] {
                            return std::make_unique<run::RecordedTextSource>(
                                found->file, found->path, record,
                                own ? to_do : std::vector<std::uint32_t>{}, text_of);
                          },
                          own, resumed_description(record, to_do.size())};
  return run_add(request, io, &resumed);
}

}  // namespace quillet::cli

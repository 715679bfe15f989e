// `quillet resume DIR`: finishes the latest run on the database in DIR
// that was cut short. From the run's record (backup/run_record.h) and the
// files it decides who already holds the text (backup/resume_decision.h),
// takes back the blocks reserved for nobody, and runs `quillet add` with
// the recorded text over exactly the individuals still to do, in the run's
// order, with a backup (or none) as the cut-short run had it; a run of own
// texts (quillet add --map) goes on as a map of those individuals, each
// with its own recorded text.
#include <cstdint>
#include <ostream>
#include <vector>

#include "backup/resume_decision.h"
#include "backup/run_files.h"
#include "backup/run_record_file.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/display_text.h"
#include "cli/keep_option.h"
#include "cli/recorded_text.h"
#include "paf/file_error.h"
#include "paf/individual_file.h"
#include "paf/notes_file.h"
#include "paf/record_file.h"
#include "unicode/printable.h"

namespace quillet::cli {
namespace {

constexpr std::string_view kWord = "resume";
// The name the recorded text is opened by; no file of that name is read.
constexpr const char* kTextName = "RESUMED.TXT";
// A run of own texts: the map of those still to do, and each text by its
// place in the record ("RESUMED-0.TXT").
constexpr const char* kMapName = "RESUMED.CSV";
constexpr const char* kTextPrefix = "RESUMED-";
constexpr const char* kTextSuffix = ".TXT";

constexpr std::string_view kHelp =
    "Usage: quillet resume DIR [--keep N]\n"
    "\n"
    "Finishes the latest run on the database in DIR when it was cut short (by\n"
    "Ctrl-C, a failure, a kill or a power cut). Before it writes, every run\n"
    "records its text, its individuals in order and what each one's notes\n"
    "will look like; resume finds from that record and the files which\n"
    "individuals already hold the text, takes back the note blocks the run\n"
    "had reserved for the others, and adds the text as the run had it to\n"
    "exactly those others, in the run's order, as quillet add does (with a\n"
    "backup first, unless the run had none); after a run with --map, each\n"
    "gets its own text as recorded. Nobody gets the text twice. A\n"
    "database that someone else has changed since the run is not resumed.\n"
    "--keep N keeps the N latest backups (all: every one), as quillet add.\n"
    "\n"
    "Exit status: as quillet add; 0 also when there is nothing to resume, 1\n"
    "when the files have changed since the run.\n";

// The RINs as a list quillet add takes, in the run's order: ranges where
// they run on upwards.
std::string rin_list(const std::vector<std::uint32_t>& rins) {
  std::string s;
  for (std::size_t i = 0; i < rins.size();) {
    std::size_t j = i;
    while (j + 1 < rins.size() && rins[j + 1] == rins[j] + 1) ++j;
    s += (s.empty() ? "" : ",") + std::to_string(rins[i]);
    if (j > i) s += "-" + std::to_string(rins[j]);
    i = j + 1;
  }
  return s;
}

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
  return r.run.empty() ? std::string("the latest run")
                       : "the run \"" + unicode::printable(r.run) + "\"";
}

// The map of the individuals of a run of own texts at `positions`, each
// with its recorded text, which `texts` serves under the name the map
// gives it.
std::string own_texts_map(const backup::RunOutline& start,
                          const std::vector<std::size_t>& positions,
                          RecordedTextFileSystem& texts) {
  std::string map = "rin,file\n";
  std::vector<bool> wanted(start.text_at.size());
  for (const std::size_t i : positions) {
    const std::uint32_t t = start.text_of[i];
    wanted[t] = true;
    map +=
        std::to_string(start.rins[i]) + "," + kTextPrefix + std::to_string(t) + kTextSuffix + "\n";
  }
  texts.add_numbered_texts(kTextPrefix, kTextSuffix, std::move(wanted));
  return map;
}

}  // namespace

int resume_command(std::span<const std::string> given, CommandIo& io) {
  if (wants_help(given)) {
    io.out << kHelp;
    return kExitSound;
  }
  std::string why;
  constexpr KnownOption kOptions[] = {kKeepOption};
  std::optional<CommandLine> line = split_command_line(given, kOptions, why);
  if (line && line->operands.size() != 1) why = "one database directory is needed";
  // A bad count is refused before anything is read, as by quillet add.
  if (line && why.empty()) backups_to_keep(*line, io.keep_variable, why);
  if (!line || !why.empty()) {
    complain(io, kWord, why + "; see quillet resume --help");
    return kExitFailed;
  }
  const std::span<const std::string> args = line->operands;
  const DatabasePaths paths = database_paths(args[0]);
  const std::string dir = unicode::shell_path(args[0]);
  std::optional<backup::FoundRunRecord> found;
  backup::ResumeDecision d;
  std::vector<std::uint32_t> to_do;
  std::vector<std::size_t> positions;  // of to_do in the run
  try {
    // The decision and the taking back under the locks, as any writer.
    auto indiv_lock = paf::open_found(io.fs, paths.indiv, paf::OpenMode::read_write);
    auto notes_lock = paf::open_found(io.fs, paths.notes, paf::OpenMode::read_write);
    if (!indiv_lock->try_lock() || !notes_lock->try_lock()) {
      complain(io, kWord,
               "the database in " + dir + " is in use by another program; nothing was resumed");
      return kExitFailed;
    }
    found = backup::latest_run_record(io.fs, paths.data_dir);
    if (!backup::cut_short(found)) {
      io.out << "Nothing to resume in " << dir << ": the latest run there was not cut short.\n";
      return kExitSound;
    }
    const backup::RunOutline& record = *found->record;
    paf::IndividualFile indiv{paf::borrow_records(*indiv_lock, paf::IndividualRecord::kSize)};
    paf::NotesFile notes{paf::borrow_records(*notes_lock, paf::kNoteRecordSize)};
    const backup::GroupsInFile groups(*found->file, record);
    d = backup::decide_resume({groups, record.rins, record.end, record.stopped_at},
                              backup::notes_now(notes), backup::link_probe(indiv, notes));
    using Outcome = backup::ResumeDecision::Outcome;
    if (d.outcome == Outcome::changed) {
      const std::string what = d.changed_rin == 0
                                   ? std::string("the header or the length of NOTES2.DAT")
                                   : "the notes of RIN " + std::to_string(d.changed_rin);
      complain(io, kWord,
               "the files in " + dir + " have changed since " + run_of(record) +
                   " was cut short (" + what +
                   " are neither as before it nor as after it); nothing was resumed");
      return kExitProblems;
    }
    backup::take_back_unreached(notes, d);
    positions = still_to_do(record, d);
    for (const std::size_t i : positions) to_do.push_back(record.rins[i]);
    io.out << "Resuming " << run_of(record) << " in " << dir << ": " << d.holding.size()
           << (d.holding.size() == 1 ? " individual holds" : " individuals hold")
           << " the text already";
    if (to_do.empty()) {
      io.out << ", and nobody is left to do.\n";
      backup::RunRecordWriter w =
          backup::RunRecordWriter::reopen(io.fs, found->path, record.whole_bytes);
      w.end(backup::RunEnd::finished);
      w.close();
      return kExitSound;
    }
    io.out << "; " << to_do.size() << " more to do, from RIN " << to_do.front() << ".\n";
  } catch (const paf::FileError& e) {
    complain(io, kWord, failure_text(e) + "; nothing was resumed");
    return kExitFailed;
  }

  // The rest is a run of its own, with the text as recorded.
  const backup::RunOutline& record = *found->record;
  const bool own = record.own_texts();
  RecordedTextFileSystem text_fs(io.fs, found->file, record);
  if (own) {
    text_fs.add_file(kMapName, own_texts_map(record, positions, text_fs));
  } else {
    text_fs.add_text(kTextName, 0);
  }
  CommandIo text_io{
      io.out,         io.err,          io.in, text_fs, io.in_is_terminal, io.out_is_terminal,
      io.out_columns, io.keep_variable};
  AddOptions options{.resuming = true, .rins = to_do};
  std::vector<std::string> add_args = {"--yes"};
  if (own) {
    add_args.insert(add_args.end(), {"--map", kMapName});
    options.rins.clear();  // the map's order is the run's
  } else {
    add_args.insert(add_args.end(), {"--rins", rin_list(options.rins)});
  }
  if (found->path == backup::run_record_path(paths.data_dir, "")) {
    add_args.emplace_back("--no-backup");
  } else if (line->has(kKeepOption.name)) {
    add_args.insert(add_args.end(), {"--keep", line->options.find(kKeepOption.name)->second});
  }
  add_args.insert(add_args.end(), {"--", args[0]});
  if (!own) add_args.emplace_back(kTextName);
  return run_add(add_args, text_io, options);
}

}  // namespace quillet::cli

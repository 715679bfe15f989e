// `quillet check DIR`: the survey of the database's notes (the one the
// program takes before it writes), printed one line per finding with the
// RIN and block concerned, then a summary. Reads only: both files are
// opened read-only, nothing is locked or repaired.
#include <cmath>
#include <ostream>

#include "backup/backup_folders.h"
#include "backup/undo.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/display_text.h"
#include "paf/file_error.h"
#include "paf/individual_file.h"
#include "paf/notes_file.h"
#include "paf/notes_survey.h"
#include "paf/record_file.h"

namespace quillet::cli {
namespace {

constexpr std::string_view kWord = "check";

constexpr std::string_view kHelp =
    "Usage: quillet check DIR\n"
    "\n"
    "Reads the PAF database in DIR and changes nothing. Prints one line per\n"
    "finding, with the RIN and block concerned: a header of NOTES2.DAT that\n"
    "understates the blocks in use or is not a number, blocks shared by two\n"
    "individuals, chains that loop or lead past the end of the file, notes\n"
    "pointers past the end; then, counted and no error, the records with\n"
    "stray bytes behind their end markers (which the note file check clears\n"
    "before a run) and the blocks reserved but reached by no chain (what an\n"
    "interrupted run leaves); a data file under two names that differ only\n"
    "in case, an undo that was cut short and a quillet-backups others could\n"
    "control, each of which keeps every run from writing; and a summary.\n"
    "\n"
    "Exit status: 0 when the database is sound, 1 when it has problems, 2\n"
    "when it cannot be read.\n";

std::string finding_text(const paf::ChainFinding& f) {
  std::string rin = "RIN " + std::to_string(f.rin) + ": ";
  const std::string block = "block " + std::to_string(f.block);
  switch (f.fault) {
    case paf::ChainFault::pointer_past_end:
      return rin + "the notes pointer leads to " + block + ", past the end of NOTES2.DAT";
    case paf::ChainFault::link_past_end:
      return rin + "the chain links to " + block + ", past the end of NOTES2.DAT";
    case paf::ChainFault::loop: return rin + "the chain loops back to " + block;
    case paf::ChainFault::shared:
      return rin + block + " is in the chain of RIN " + std::to_string(f.other_rin) + " too";
  }
  return rin;
}

paf::RecordFile open_read_only(paf::FileSystem& fs, const std::string& path, std::size_t size) {
  return paf::RecordFile(paf::open_found(fs, path, paf::OpenMode::read_only), size);
}

}  // namespace

int check_command(std::span<const std::string> args, CommandIo& io) {
  if (wants_help(args)) {
    io.out << kHelp;
    return kExitSound;
  }
  if (args.size() != 1) {
    complain(io, kWord, "one database directory is needed; see quillet check --help");
    return kExitFailed;
  }
  const DatabasePaths paths = database_paths(args[0]);
  paf::NotesSurvey s;
  try {
    paf::IndividualFile indiv{open_read_only(io.fs, paths.indiv, paf::IndividualRecord::kSize)};
    paf::NotesFile notes{open_read_only(io.fs, paths.notes, paf::kNoteRecordSize)};
    s = paf::survey_notes(indiv, notes);
    indiv.records.close();
    notes.records.close();
  } catch (const paf::FileError& e) {
    complain(io, kWord, failure_text(e));
    return kExitFailed;
  }

  std::uint64_t problems = 0;
  auto problem = [&](const std::string& line) {
    io.out << line << '\n';
    ++problems;
  };
  const auto last_block =
      static_cast<std::uint32_t>(std::min(std::max(0.0, s.last_block), 65535.0));
  switch (s.database_fault()) {
    case paf::DatabaseFault::header_not_whole:
      problem("NOTES2.DAT: the header's last_block is not a whole number");
      break;
    case paf::DatabaseFault::empty_with_pointers:
      problem("NOTES2.DAT: the file holds no header, but " + std::to_string(s.with_notes) +
              " individuals have notes pointers");
      break;
    case paf::DatabaseFault::header_understates:
      problem("NOTES2.DAT: blocks up to " + std::to_string(s.highest_named) +
              " are in use but the header's last_block says " + std::to_string(last_block));
      for (std::uint32_t b = last_block + 1; b < s.owner.size(); ++b) {
        if (s.owner[b] != 0) {
          problem("RIN " + std::to_string(s.owner[b]) + ": block " + std::to_string(b) +
                  " lies above the header's last_block " + std::to_string(last_block));
        }
      }
      break;
    case paf::DatabaseFault::none: break;
  }
  for (const paf::ChainFinding& f : s.findings) problem(finding_text(f));
  try {
    const std::string blocked = backup::write_refusal(io.fs, paths.data_dir, shell_word(args[0]));
    if (!blocked.empty()) problem(blocked);
  } catch (const backup::UntrustedBackups& e) {
    problem(e.message());
  }

  if (s.stray_records > 0) {
    io.out << "Stray bytes behind the end marker in " << s.stray_records
           << " records (the note file check clears them before a run; no error)\n";
  }
  if (s.blocks_unreached > 0) {
    io.out << s.blocks_unreached
           << " blocks reserved but reached by no chain (an interrupted run leaves such; no "
              "error)\n";
  }
  const std::uint32_t free_blocks = s.header_whole ? 65535 - last_block : 0;
  io.out << "Individuals: " << s.individuals << "; with notes: " << s.with_notes
         << "; blocks in use: " << s.blocks_in_use << "; free blocks: " << free_blocks << '\n';
  if (problems == 0) {
    io.out << "The database is sound.\n";
    return kExitSound;
  }
  io.out << problems << (problems == 1 ? " problem" : " problems") << " found.\n";
  return kExitProblems;
}

}  // namespace quillet::cli

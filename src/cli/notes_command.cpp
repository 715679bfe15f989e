// `quillet notes DIR [RIN | FIRST-LAST]...`: the notes of the individuals
// named (every individual with notes when none is named), each under a
// heading with its RIN and its name as the lookup's candidate screen shows
// it, then its note lines as PAF shows them, indented by two blanks so that
// no note line can pass for a heading. A damaged chain shows what can be
// read and a line saying where it breaks. Reads only: every file is opened
// read-only.
#include <cmath>
#include <ostream>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/database_files.h"
#include "cli/display_text.h"
#include "paf/data_files.h"
#include "paf/file_error.h"
#include "paf/individual_file.h"
#include "paf/note_text.h"
#include "paf/record_file.h"
#include "select/name_line.h"

namespace quillet::cli {
namespace {

constexpr std::string_view kWord = "notes";

std::string where_it_breaks(const paf::NoteBreak& b) {
  using Kind = paf::NoteBreak::Kind;
  const std::string from = "block " + std::to_string(b.from_block);
  const std::string to = "block " + std::to_string(b.to_block);
  switch (b.kind) {
    case Kind::past_end:
      return (b.from_block == 0 ? "the notes pointer leads to " : from + " links to ") + to +
             ", past the end of NOTES2.DAT";
    case Kind::loop: return from + " links back to " + to + ", which the chain has already passed";
    case Kind::second_half:
      return "the second half of " + from + " lies past the end of NOTES2.DAT";
    case Kind::after_text_end:
      return "the chain goes on from " + from + " to " + to + " after its text ended";
  }
  return {};
}

struct Listing {
  CommandIo& io;
  paf::IndividualFile indiv;
  paf::NameFile names;
  paf::NotesFile notes;
  int status = kExitSound;

  // Prints one individual; `only_with_notes` skips one without a chain.
  void show(std::uint32_t rin, bool only_with_notes) {
    const paf::IndividualRecord person = paf::read_individual(indiv, rin).record;
    if (only_with_notes && person.notes_ref() == 0) return;
    io.out << "RIN " << rin << "  " << display_name(select::name_line(names, person)) << '\n';
    const paf::NoteText text = paf::read_note_text(notes, person.notes_ref());
    for (const std::string& line : text.lines) {
      if (line.empty()) {
        io.out << '\n';
      } else {
        io.out << "  " << display_text(line) << '\n';
      }
    }
    if (text.damage) {
      const std::string where = where_it_breaks(*text.damage);
      io.out << "  *** The notes break here: " << where << ".\n";
      complain(io, kWord, "the notes of RIN " + std::to_string(rin) + " are damaged: " + where);
      status = kExitProblems;
    }
  }
};

paf::RecordFile open_read_only(paf::FileSystem& fs, const std::string& path, std::size_t size) {
  return paf::RecordFile(paf::open_found(fs, path, paf::OpenMode::read_only), size);
}

}  // namespace

int notes_command(const CommandLine& line, CommandIo& io) {
  const std::span<const std::string> args = line.operands;
  std::vector<RinRange> ranges;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const auto range = parse_rin_range(args[i]);
    if (!range) {
      complain(io, kWord, "\"" + args[i] + "\" is neither a RIN nor a range FIRST-LAST");
      return kExitFailed;
    }
    ranges.push_back(*range);
  }

  try {
    const std::optional<DatabasePaths> paths = find_database(
        io, kWord, args[0], {paf::kIndivFileName, paf::kNameFileName, paf::kNotesFileName});
    if (!paths) return kExitFailed;
    Listing listing{io,
                    {open_read_only(io.fs, paths->indiv, paf::IndividualRecord::kSize)},
                    {open_read_only(io.fs, paths->names, paf::NameRecord::kSize)},
                    {open_read_only(io.fs, paths->notes, paf::kNoteRecordSize)}};
    const std::optional<std::uint32_t> individuals =
        individuals_in(io, kWord, args[0], listing.indiv);
    if (!individuals) return kExitFailed;
    const std::uint32_t count = *individuals;
    if (ranges.empty()) {
      for (std::uint32_t rin = 1; rin <= count; ++rin) listing.show(rin, true);
      return listing.status;
    }
    for (const RinRange& r : ranges) {
      for (std::uint32_t rin = r.first; rin <= r.last; ++rin) {
        if (rin > count) {
          complain(io, kWord,
                   "RIN " + std::to_string(rin) + " is not in " + args[0] + ", which holds " +
                       std::to_string(count) + " individuals");
          listing.status = kExitProblems;
          break;
        }
        listing.show(rin, false);
      }
    }
    io.out.flush();
    return listing.status;
  } catch (const paf::FileError& e) {
    io.out.flush();
    complain(io, kWord, failure_text(e));
    return kExitFailed;
  }
}

}  // namespace quillet::cli

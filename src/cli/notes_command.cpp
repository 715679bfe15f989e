// `quillet notes DIR [RIN | FIRST-LAST]... | --all`: the notes of the
// individuals named (every individual with notes, in RIN order, with
// --all or when none is named), each under a heading with its RIN and its
// name as the lookup's candidate screen shows it, then its note lines as
// PAF shows them, indented by two blanks so that no note line can pass for
// a heading; with --tsv or --json one line per note line, naming whose it
// is. A damaged chain shows what can be read and a line saying where it
// breaks. Reads only, under the read locks (read_snapshot.h).
#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/internal/database_files.h"
#include "cli/internal/display_text.h"
#include "cli/internal/json_lines.h"
#include "cli/internal/note_damage.h"
#include "cli/internal/read_snapshot.h"
#include "os/file_error.h"
#include "paf/data_files.h"
#include "paf/individual_file.h"
#include "paf/note_text.h"
#include "paf/notes_survey.h"
#include "select/name_line.h"

namespace quillet::cli {
namespace {

constexpr std::string_view kWord = "notes";

enum class Form { text, tsv, json };

struct Listing {
  CommandIo& io;
  ReadSnapshot& db;
  Form form = Form::text;
  // Which chains share a block, which no chain read alone shows.
  paf::NotesSurvey survey = paf::survey_notes(db.indiv, db.notes);
  int status = kExitSound;

  void line(std::uint32_t rin, const std::string& name, std::size_t number,
            const std::string& cp437) {
    const std::string text = display_text(cp437);
    switch (form) {
      case Form::json:
        print_json_line(io.out, {{"rin", rin}, {"name", name}, {"line", number}, {"text", text}});
        return;
      case Form::tsv:
        io.out << rin << '\t' << name << '\t' << number << '\t' << text << '\n';
        return;
      case Form::text:
        if (cp437.empty()) {
          io.out << '\n';
        } else {
          io.out << "  " << text << '\n';
        }
        return;
    }
  }

  // Prints one individual; `only_with_notes` skips one without a chain.
  void show(std::uint32_t rin, bool only_with_notes) {
    const paf::IndividualRecord person = paf::read_individual(db.indiv, rin).record;
    if (only_with_notes && person.notes_ref() == 0) return;
    const std::string name = display_name(select::name_line(db.names, person));
    if (form == Form::text) io.out << "RIN " << rin << "  " << name << '\n';
    const paf::NoteText text = paf::read_note_text(db.notes, person.notes_ref());
    for (std::size_t i = 0; i < text.lines.size(); ++i) line(rin, name, i + 1, text.lines[i]);
    if (text.damage) {
      const std::string where = where_it_breaks(*text.damage);
      if (form == Form::text) io.out << "  *** The notes break here: " << where << ".\n";
      complain(io, kWord, "the notes of RIN " + std::to_string(rin) + " are damaged: " + where);
      status = kExitProblems;
    } else if (const std::string shared = shared_block(survey, rin); !shared.empty()) {
      if (form == Form::text) io.out << "  *** These notes are damaged: " << shared << ".\n";
      complain(io, kWord, "the notes of RIN " + std::to_string(rin) + " are damaged: " + shared);
      status = kExitProblems;
    }
  }
};

struct NotesArgs {
  std::string dir;
  std::vector<RinRange> ranges;  // empty: every individual with notes
  Form form = Form::text;
};

std::optional<NotesArgs> parse_args(const CommandLine& line, CommandIo& io) {
  // The table lets through a database directory at least.
  std::string why;
  if (line.has("--tsv") && line.has("--json")) {
    why = "--tsv and --json cannot be given together";
  }
  if (line.has("--all") && line.operands.size() > 1) {
    why = "--all names every individual; it takes no RINs";
  }
  if (!why.empty()) {
    complain(io, kWord, why + "; see quillet notes --help");
    return std::nullopt;
  }
  NotesArgs a;
  a.dir = line.operands[0];
  if (line.has("--tsv")) a.form = Form::tsv;
  if (line.has("--json")) a.form = Form::json;
  for (std::size_t i = 1; i < line.operands.size(); ++i) {
    const auto range = parse_rin_range(line.operands[i]);
    if (!range) {
      complain(io, kWord, "\"" + line.operands[i] + "\" is neither a RIN nor a range FIRST-LAST");
      return std::nullopt;
    }
    a.ranges.push_back(*range);
  }
  return a;
}

int list_notes(CommandIo& io, const NotesArgs& a) {
  const std::optional<DatabasePaths> paths = find_database(
      io, kWord, a.dir, {paf::kIndivFileName, paf::kNameFileName, paf::kNotesFileName});
  if (!paths) return kExitFailed;
  std::optional<ReadSnapshot> db = read_snapshot(io, kWord, a.dir, *paths);
  if (!db) return kExitFailed;
  Listing listing{io, *db, a.form};
  if (const std::string damage = database_damage(listing.survey); !damage.empty()) {
    complain(io, kWord, damage + " (quillet check " + a.dir + " says more)");
    listing.status = kExitProblems;
  }
  const std::optional<std::uint32_t> individuals = individuals_in(io, kWord, a.dir, db->indiv);
  if (!individuals) return kExitFailed;
  const std::uint32_t count = *individuals;
  if (a.ranges.empty()) {
    for (std::uint32_t rin = 1; rin <= count; ++rin) listing.show(rin, true);
    return listing.status;
  }
  for (const RinRange& r : a.ranges) {
    for (std::uint32_t rin = r.first; rin <= r.last; ++rin) {
      if (rin > count) {
        complain(io, kWord,
                 "RIN " + std::to_string(rin) + " is not in " + a.dir + ", which holds " +
                     std::to_string(count) + " individuals");
        listing.status = kExitProblems;
        break;
      }
      listing.show(rin, false);
    }
  }
  return listing.status;
}

}  // namespace

int notes_command(const CommandLine& line, CommandIo& io) {
  const std::optional<NotesArgs> a = parse_args(line, io);
  if (!a) return kExitFailed;
  try {
    const int status = list_notes(io, *a);
    io.out.flush();
    return status;
  } catch (const os::FileError& e) {
    io.out.flush();
    complain(io, kWord, failure_text(e));
    return kExitFailed;
  }
}

}  // namespace quillet::cli

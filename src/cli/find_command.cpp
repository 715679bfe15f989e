// `quillet find DIR SURNAME [GIVEN...] [--tsv]`: the individuals the
// screens' name search offers for a last name and, when given, a first
// name, one per line in the screens' order, with the name, date and
// relative lines of the candidate screen. Its list of RINs is meant to be
// fed to `quillet add --rins`. Reads only: every file is opened read-only.
#include <optional>
#include <ostream>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/database_files.h"
#include "cli/display_text.h"
#include "console/cp437.h"
#include "paf/data_files.h"
#include "paf/file_error.h"
#include "paf/individual_file.h"
#include "paf/name_text.h"
#include "paf/record_file.h"
#include "select/candidate_text.h"
#include "select/name_candidates.h"
#include "select/name_line.h"

namespace quillet::cli {
namespace {

constexpr std::string_view kWord = "find";

struct FindArgs {
  std::string dir;
  std::string surname;  // as typed, UTF-8
  std::string given;    // the given-name words joined by blanks
  bool tsv = false;
};

// The command line's meaning: the given-name words are one name.
FindArgs read_args(const CommandLine& line) {
  FindArgs a;
  a.dir = line.operands[0];
  a.surname = line.operands[1];
  for (std::size_t i = 2; i < line.operands.size(); ++i) {
    if (!a.given.empty()) a.given += ' ';
    a.given += line.operands[i];
  }
  a.tsv = line.has("--tsv");
  return a;
}

// A typed name as the name tree's key: code page 437, trimmed as stored
// names are, folded.
std::string name_key(const std::string& typed) {
  return paf::fold_upper(paf::trim_name(console::typed_to_cp437(typed)));
}

// The text of a candidate screen line as printed: UTF-8, without the
// blanks at its end.
std::string shown(const std::string& cp437) { return display_name(cp437); }

paf::RecordFile open_read_only(paf::FileSystem& fs, const std::string& path, std::size_t size) {
  return paf::RecordFile(paf::open_found(fs, path, paf::OpenMode::read_only), size);
}

// The candidate screen's lines of `rin`: the name, the date with its
// label (empty when there is no date) and the relative, as printed.
struct CandidateFields {
  std::string name;
  std::string date;
  std::string relative;
};

CandidateFields candidate_fields(paf::FileSystem& fs, const DatabasePaths& paths,
                                 paf::IndividualFile& indiv, paf::NameFile& names,
                                 std::uint32_t rin) {
  const paf::IndividualRecord person = paf::read_individual(indiv, rin).record;
  const select::PickedDate date = select::pick_date(person, select::date_words());
  std::string date_line;
  if (!date.text.empty())
    date_line = std::string(select::date_label(date.text, date.source)) + date.text;
  return {shown(select::name_line(names, person)), shown(date_line),
          shown(select::relative_line(fs, paths.marriages, indiv, names, person))};
}

// One line: every field, tab-separated with `tsv`; else two blanks apart,
// without the empty ones.
void print_candidate(CommandIo& io, bool tsv, std::uint32_t rin, const CandidateFields& f) {
  if (tsv) {
    io.out << rin << '\t' << f.name << '\t' << f.date << '\t' << f.relative << '\n';
    return;
  }
  io.out << "RIN " << rin << "  " << f.name;
  for (const std::string* field : {&f.date, &f.relative}) {
    if (!field->empty()) io.out << "  " << *field;
  }
  io.out << '\n';
}

}  // namespace

int find_command(const CommandLine& line, CommandIo& io) {
  const FindArgs a = read_args(line);
  const std::string surname_key = name_key(a.surname);
  const std::string given_key = name_key(a.given);
  if (surname_key.empty()) return refuse_command_line(io, kWord, "the surname is empty");

  try {
    const std::optional<DatabasePaths> database =
        find_database(io, kWord, a.dir, {paf::kIndivFileName, paf::kNameFileName});
    if (!database) return kExitFailed;
    const DatabasePaths& paths = *database;
    paf::IndividualFile indiv{open_read_only(io.fs, paths.indiv, paf::IndividualRecord::kSize)};
    paf::NameFile names{open_read_only(io.fs, paths.names, paf::NameRecord::kSize)};

    std::size_t found = 0;
    if (const auto match = select::find_name_match(names, surname_key, given_key)) {
      const double count = paf::individual_count(indiv);
      for (const std::uint32_t rin : select::name_candidates(indiv, *match, count)) {
        print_candidate(io, a.tsv, rin, candidate_fields(io.fs, paths, indiv, names, rin));
        ++found;
      }
    }
    io.out.flush();
    if (found > 0) return kExitSound;
    std::string who = a.surname;
    if (!a.given.empty()) who += ", " + a.given;
    complain(io, kWord, "no individual in " + a.dir + " is named " + who);
    return kExitProblems;
  } catch (const paf::FileError& e) {
    io.out.flush();
    complain(io, kWord, failure_text(e));
    return kExitFailed;
  }
}

}  // namespace quillet::cli

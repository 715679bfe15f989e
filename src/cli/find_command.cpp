// `quillet find DIR SURNAME [GIVEN...]`: the individuals the screens'
// name search offers for a last name and, when given, a first name, one
// per line in the screens' order, with the name, date and relative lines
// of the candidate screen; then those a search blind to case and accents
// finds (André as Andre, Müller as Muller or Mueller), or a trailing '*'
// (a prefix) or --soundex (the surname's Soundex code), and --born limits
// both to a year or span of years of birth or christening. Its list of
// RINs is meant to be fed to `quillet add --rins`. Reads only: every file
// is opened read-only.
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/internal/birth_years.h"
#include "cli/internal/database_files.h"
#include "cli/internal/display_text.h"
#include "cli/internal/json_lines.h"
#include "console/cp437.h"
#include "os/file_error.h"
#include "paf/data_files.h"
#include "paf/individual_file.h"
#include "paf/name_text.h"
#include "paf/record_file.h"
#include "search/name_pattern.h"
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
  bool json = false;
  bool soundex = false;
  std::optional<BirthYears> born;
};

std::optional<FindArgs> parse_args(const CommandLine& line, CommandIo& io) {
  // The table lets through a database directory and a surname at least.
  std::string why;
  if (line.has("--tsv") && line.has("--json")) why = "--tsv and --json cannot be given together";
  std::optional<BirthYears> born;
  if (why.empty() && line.has("--born")) {
    born = parse_birth_years(line.options.find("--born")->second);
    if (!born) why = "--born takes a year or FROM-TO, such as 1850 or 1840-1860";
  }
  if (!why.empty()) {
    complain(io, kWord, why + "; see quillet find --help");
    return std::nullopt;
  }
  FindArgs a;
  a.dir = line.operands[0];
  a.surname = line.operands[1];
  for (std::size_t i = 2; i < line.operands.size(); ++i) {
    if (!a.given.empty()) a.given += ' ';
    a.given += line.operands[i];
  }
  a.tsv = line.has("--tsv");
  a.json = line.has("--json");
  a.soundex = line.has("--soundex");
  a.born = born;
  return a;
}

// A typed name in code page 437, trimmed as stored names are.
std::string typed_name(const std::string& typed) {
  return paf::trim_name(console::typed_to_cp437(typed));
}

// A typed name as the name tree's key: folded.
std::string name_key(const std::string& typed) { return paf::fold_upper(typed_name(typed)); }

// The text of a candidate screen line as printed: UTF-8, without the
// blanks at its end.
std::string shown(const std::string& cp437) { return display_name(cp437); }

paf::RecordFile open_read_only(os::FileSystem& fs, const std::string& path, std::size_t size) {
  return paf::RecordFile(paf::open_found(fs, path, os::OpenMode::read_only), size);
}

// The candidate screen's lines of `rin`: the name, the date with its
// label (empty when there is no date) and the relative, as printed.
struct CandidateFields {
  std::string name;
  std::string date;
  std::string relative;
};

CandidateFields candidate_fields(os::FileSystem& fs, const DatabasePaths& paths,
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

// One line: every field, tab-separated with --tsv, an object with --json;
// else two blanks apart, without the empty ones.
void print_candidate(CommandIo& io, const FindArgs& a, std::uint32_t rin, bool exact,
                     const CandidateFields& f) {
  if (a.json) {
    print_json_line(io.out, {{"rin", rin},
                             {"name", f.name},
                             {"date", f.date},
                             {"relative", f.relative},
                             {"match", exact ? "exact" : "alike"}});
    return;
  }
  if (a.tsv) {
    io.out << rin << '\t' << f.name << '\t' << f.date << '\t' << f.relative << '\n';
    return;
  }
  io.out << "RIN " << rin << "  " << f.name;
  for (const std::string* field : {&f.date, &f.relative}) {
    if (!field->empty()) io.out << "  " << *field;
  }
  io.out << '\n';
}

// Who was found: those the screens' exact search offers, then those only
// the search blind to accents, the prefix or Soundex finds; each in RIN
// order, each individual once.
struct Found {
  std::vector<std::uint32_t> exact;
  std::vector<std::uint32_t> alike;
};

Found find_individuals(paf::NameFile& names, paf::IndividualFile& indiv, const FindArgs& a) {
  const std::optional<select::NameMatch> match =
      select::find_name_match(names, name_key(a.surname), name_key(a.given));
  const select::LooseMatch loose =
      select::find_loose_match(names, search::NamePattern(typed_name(a.surname), a.soundex),
                               search::NamePattern(typed_name(a.given)));
  Found found;
  if (!match && !loose.any()) return found;
  const std::uint32_t last_record = select::scan_end(indiv, paf::individual_count(indiv));
  for (std::uint32_t r = 2; r <= last_record && r != 0; ++r) {
    const paf::IndividualRecord person = paf::read_individual_at(indiv, r).record;
    const bool exact = match && select::is_candidate(*match, person);
    if (!exact && !select::is_candidate(loose, person)) continue;
    if (a.born && !a.born->holds(person)) continue;
    (exact ? found.exact : found.alike).push_back(r - 1);
  }
  return found;
}

}  // namespace

int find_command(const CommandLine& line, CommandIo& io) {
  const std::optional<FindArgs> a = parse_args(line, io);
  if (!a) return kExitFailed;
  const std::string surname_key = name_key(a->surname);
  const std::string given_key = name_key(a->given);
  if (surname_key.empty()) {
    complain(io, kWord, "the surname is empty; see quillet find --help");
    return kExitFailed;
  }

  try {
    const std::optional<DatabasePaths> database =
        find_database(io, kWord, a->dir, {paf::kIndivFileName, paf::kNameFileName});
    if (!database) return kExitFailed;
    const DatabasePaths& paths = *database;
    paf::IndividualFile indiv{open_read_only(io.fs, paths.indiv, paf::IndividualRecord::kSize)};
    paf::NameFile names{open_read_only(io.fs, paths.names, paf::NameRecord::kSize)};

    const Found found = find_individuals(names, indiv, *a);
    for (const auto* list : {&found.exact, &found.alike}) {
      for (const std::uint32_t rin : *list) {
        print_candidate(io, *a, rin, list == &found.exact,
                        candidate_fields(io.fs, paths, indiv, names, rin));
      }
    }
    io.out.flush();
    if (!found.exact.empty() || !found.alike.empty()) return kExitSound;
    std::string who = a->surname;
    if (!a->given.empty()) who += ", " + a->given;
    complain(io, kWord, "no individual in " + a->dir + " is named " + who);
    return kExitProblems;
  } catch (const os::FileError& e) {
    io.out.flush();
    complain(io, kWord, failure_text(e));
    return kExitFailed;
  }
}

}  // namespace quillet::cli

// `quillet search DIR PATTERN`: every note line that holds PATTERN, blind
// to case and accents, or that an extended regular expression matches,
// with whose notes it is in and where: the RIN, the name as the candidate
// screen shows it, the line's number within the notes, the line. Reads
// under the read locks (read_snapshot.h), so it never reads a database
// half written, and writes nothing.
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/internal/database_files.h"
#include "cli/internal/display_text.h"
#include "cli/internal/json_lines.h"
#include "cli/internal/note_damage.h"
#include "cli/internal/read_snapshot.h"
#include "console/cp437.h"
#include "os/file_error.h"
#include "paf/data_files.h"
#include "paf/note_text.h"
#include "paf/notes_survey.h"
#include "search/text_pattern.h"
#include "select/name_line.h"
#include "unicode/printable.h"
#include "unicode/utf8.h"

namespace quillet::cli {
namespace {

constexpr std::string_view kWord = "search";

struct SearchArgs {
  std::string dir;
  std::string pattern;  // as typed, UTF-8
  bool regex = false;
  bool count = false;
  bool tsv = false;
  bool json = false;
  std::optional<std::set<std::uint32_t>> only;  // --rin / --rins
};

std::optional<std::set<std::uint32_t>> rins_to_search(const CommandLine& line, std::string& why) {
  if (line.has("--rin") && line.has("--rins")) {
    why = "--rin and --rins cannot be given together";
    return std::nullopt;
  }
  if (line.has("--rin")) {
    const auto rin = parse_rin(line.options.find("--rin")->second);
    if (!rin) why = "--rin takes a RIN, a whole number from 1 to 65535";
    if (!rin) return std::nullopt;
    return std::set<std::uint32_t>{*rin};
  }
  const auto list = parse_rin_list_strictly(line.options.find("--rins")->second, why);
  if (!list) return std::nullopt;
  return std::set<std::uint32_t>(list->rins.begin(), list->rins.end());
}

std::optional<SearchArgs> parse_args(const CommandLine& line, CommandIo& io) {
  std::string why;
  SearchArgs a;
  // The table lets through a database directory and a pattern alone.
  if (line.has("--tsv") && line.has("--json")) {
    why = "--tsv and --json cannot be given together";
  } else if (line.has("--rin") || line.has("--rins")) {
    a.only = rins_to_search(line, why);
  }
  if (!why.empty()) {
    complain(io, kWord, why + "; see quillet search --help");
    return std::nullopt;
  }
  a.dir = line.operands[0];
  a.pattern = line.operands[1];
  a.regex = line.has("--regex");
  a.count = line.has("--count");
  a.tsv = line.has("--tsv");
  a.json = line.has("--json");
  return a;
}

struct Search {
  CommandIo& io;
  const SearchArgs& a;
  const search::TextPattern& pattern;
  ReadSnapshot& db;
  // Which chains share a block, which no chain read alone shows.
  paf::NotesSurvey survey = paf::survey_notes(db.indiv, db.notes);
  std::size_t found = 0;
  bool damaged = false;

  void print_hit(std::uint32_t rin, const std::string& name, std::size_t number,
                 const std::string& line) {
    if (a.json) {
      print_json_line(io.out, {{"rin", rin}, {"name", name}, {"line", number}, {"text", line}});
    } else if (a.tsv) {
      io.out << rin << '\t' << name << '\t' << number << '\t' << line << '\n';
    } else {
      io.out << "RIN " << rin << "  " << name << "  " << number << ": " << line << '\n';
    }
  }

  void print_count(std::uint32_t rin, const std::string& name, std::size_t count) {
    if (a.json) {
      print_json_line(io.out, {{"rin", rin}, {"name", name}, {"count", count}});
    } else if (a.tsv) {
      io.out << rin << '\t' << name << '\t' << count << '\n';
    } else {
      io.out << "RIN " << rin << "  " << name << "  " << count << '\n';
    }
  }

  // Searches one individual's notes; `named` says that it was asked for.
  void individual(std::uint32_t rin) {
    const paf::IndividualRecord person = paf::read_individual(db.indiv, rin).record;
    if (person.notes_ref() == 0) return;
    const paf::NoteText text = paf::read_note_text(db.notes, person.notes_ref());
    std::optional<std::string> name;  // read once there is a hit
    std::size_t hits = 0;
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
      if (!pattern.matches(text.lines[i])) continue;
      if (!name) name = display_name(select::name_line(db.names, person));
      ++hits;
      if (!a.count) print_hit(rin, *name, i + 1, display_text(text.lines[i]));
    }
    if (hits > 0 && a.count) print_count(rin, *name, hits);
    found += hits;
    if (text.damage) {
      complain(io, kWord,
               "the notes of RIN " + std::to_string(rin) + " are damaged: " +
                   where_it_breaks(*text.damage) + "; the lines before it were searched");
      damaged = true;
    } else if (const std::string shared = shared_block(survey, rin); !shared.empty()) {
      complain(io, kWord,
               "the notes of RIN " + std::to_string(rin) + " are damaged: " + shared +
                   "; its lines were searched");
      damaged = true;
    }
  }
};

int search_database(CommandIo& io, const SearchArgs& a, const search::TextPattern& pattern) {
  const std::optional<DatabasePaths> paths = find_database(
      io, kWord, a.dir, {paf::kIndivFileName, paf::kNameFileName, paf::kNotesFileName});
  if (!paths) return kExitFailed;
  std::optional<ReadSnapshot> db = read_snapshot(io, kWord, a.dir, *paths);
  if (!db) return kExitFailed;
  const std::optional<std::uint32_t> individuals = individuals_in(io, kWord, a.dir, db->indiv);
  if (!individuals) return kExitFailed;
  Search s{io, a, pattern, *db};
  if (const std::string damage = database_damage(s.survey); !damage.empty()) {
    complain(io, kWord, damage + " (quillet check " + a.dir + " says more)");
    s.damaged = true;
  }
  int status = kExitSound;
  if (a.only) {
    for (const std::uint32_t rin : *a.only) {
      if (rin > *individuals) {
        complain(io, kWord,
                 "RIN " + std::to_string(rin) + " is not in " + a.dir + ", which holds " +
                     std::to_string(*individuals) + " individuals");
        status = kExitFailed;
        continue;
      }
      s.individual(rin);
    }
  } else {
    for (std::uint32_t rin = 1; rin <= *individuals; ++rin) s.individual(rin);
  }
  io.out.flush();
  if (s.damaged || status != kExitSound) return kExitFailed;
  return s.found > 0 ? kExitSound : kExitProblems;
}

// The first character of `typed` that code page 437 has no byte for, and
// so no note can hold: empty when there is none.
std::string character_no_note_holds(std::string_view typed) {
  for (std::size_t i = 0; i < typed.size();) {
    const unicode::Utf8Char c = static_cast<unsigned char>(typed[i]) < 0x80
                                    ? unicode::Utf8Char{}
                                    : unicode::decode_utf8(typed.substr(i));
    if (c.length == 0) {
      ++i;
      continue;
    }
    if (console::unicode_to_cp437_high(c.cp) == 0) return std::string(typed.substr(i, c.length));
    i += c.length;
  }
  return {};
}

}  // namespace

int search_command(const CommandLine& line, CommandIo& io) {
  const std::optional<SearchArgs> a = parse_args(line, io);
  if (!a) return kExitFailed;
  // Such a character would become '?', which finds other text (and is an
  // operator in a regular expression): nothing can match, so say so.
  if (const std::string c = character_no_note_holds(a->pattern); !c.empty()) {
    complain(io, kWord,
             "\"" + unicode::printable(c) +
                 "\" is no character of code page 437, which the notes are written in, so no "
                 "note holds it");
    return kExitProblems;
  }
  const std::string typed = console::typed_to_cp437(a->pattern);
  std::optional<search::TextPattern> pattern;
  if (a->regex) {
    std::string why;
    std::unique_ptr<search::TextPattern> re = search::TextPattern::regex(typed, why);
    if (!re) {
      complain(io, kWord, "the regular expression cannot be used: " + why);
      return kExitFailed;
    }
    pattern.emplace(std::move(*re));
  } else {
    pattern.emplace(search::TextPattern::text(typed));
  }
  try {
    return search_database(io, *a, *pattern);
  } catch (const os::FileError& e) {
    io.out.flush();
    complain(io, kWord, failure_text(e));
    return kExitFailed;
  }
}

}  // namespace quillet::cli

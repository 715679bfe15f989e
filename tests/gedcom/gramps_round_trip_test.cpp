// The export read back by a genealogy program that no one here wrote:
// Gramps imports the GEDCOM without a display (`gramps -C TREE -i FILE`)
// and exports what it read as GEDCOM again (`-e`), which this test reads.
// For every individual the notes must equal what `quillet notes` prints,
// and the names, sexes, dates and families what the PAF files hold, read
// here on their own. Skipped, saying so, where Gramps is not installed;
// CI installs it (scripts/ensure-packages test).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_run.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

namespace fs = std::filesystem;

std::string split_first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string gramps_program() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path == nullptr ? "" : path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path p = fs::path(dir) / "gramps";
    if (!dir.empty() && fs::exists(p)) return p.string();
  }
  return {};
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// The Python that runs Gramps, from the program's first line, so that its
// modules are found whichever python3 comes first on the PATH.
std::string python_of(const std::string& gramps) {
  std::string first = split_first_line(read_file(gramps));
  if (!first.starts_with("#!")) return "python3";
  first = first.substr(2);
  return first.substr(0, first.find(' '));
}

// What a reader holds of one individual, each fact as gramps_read.py
// writes it.
struct ReadIndividual {
  std::string names;                // "I" line: first names, surname, sex
  std::vector<std::string> events;  // "E" lines without the RIN
  std::vector<std::string> notes;   // "N" lines' texts
  bool operator==(const ReadIndividual&) const = default;
};
struct ReadBack {
  std::map<std::string, ReadIndividual> individuals;  // by RIN
  std::multiset<std::string> families;                // "F" lines
};

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\t') {
      fields.emplace_back();
    } else if (line[i] == '\\' && i + 1 < line.size()) {
      const char c = line[++i];
      fields.back() += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      fields.back() += line[i];
    }
  }
  return fields;
}

std::string joined(const std::vector<std::string>& fields, std::size_t from) {
  std::string s;
  for (std::size_t i = from; i < fields.size(); ++i) s += (i > from ? "|" : "") + fields[i];
  return s;
}

ReadBack read_gramps_tree(const std::string& tsv) {
  ReadBack back;
  for (const std::string& line : split_lines(tsv)) {
    const std::vector<std::string> f = fields_of(line);
    if (f[0] == "I") back.individuals[f[1]].names = joined(f, 2);
    if (f[0] == "E") back.individuals[f[1]].events.push_back(joined(f, 2));
    if (f[0] == "N") back.individuals[f[1]].notes.push_back(f[2]);
    if (f[0] == "F") back.families.insert(joined(f, 1));
  }
  return back;
}

// The notes `quillet notes` prints, by RIN.
std::map<std::uint32_t, std::vector<std::string>> quillet_notes(const std::string& dir) {
  const CommandResult r = run_cli({"notes", dir});
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::uint32_t, std::vector<std::string>> notes;
  std::vector<std::string>* current = nullptr;
  for (const std::string& line : split_lines(r.out)) {
    if (line.starts_with("RIN ")) {
      current = &notes[static_cast<std::uint32_t>(std::stoul(line.substr(4)))];
    } else {
      current->push_back(line.empty() ? line : line.substr(2));
    }
  }
  return notes;
}

// The few code page 437 letters of the tests' names, on their own.
std::string utf8_of(const std::string& cp437) {
  static const std::map<unsigned char, std::string> kLetters = {
      {0x81, "\xC3\xBC"}, {0x82, "\xC3\xA9"}, {0x84, "\xC3\xA4"},
      {0x87, "\xC3\xA7"}, {0x89, "\xC3\xAB"}, {0x8A, "\xC3\xA8"},
      {0x8F, "\xC3\x85"}, {0x94, "\xC3\xB6"}, {0x9A, "\xC3\x9C"}};
  std::string s;
  for (const char c : cp437) {
    const auto b = static_cast<unsigned char>(c);
    s += b < 0x80 ? std::string(1, c) : kLetters.at(b);
  }
  return s;
}

std::uint16_t u16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::string name_word(const std::string& names, std::uint16_t entry) {
  if (entry == 0) return {};
  std::string w = names.substr(std::size_t{entry} * 21 + 2, 17);
  while (!w.empty() && (static_cast<unsigned char>(w.back()) < 33 || w.back() == '\xFF')) {
    w.pop_back();
  }
  return utf8_of(w);
}

// A packed date as gramps_read.py gives Gramps's reading of it back:
// qualifier, year, month, day, calendar, double year. GEDCOM's double
// year (1750/51) is read by Gramps as the Julian date of the year after,
// its double form kept.
std::string date_read_back(const std::string& rec, std::size_t at, const char* event) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(rec[at + i]); };
  const int year = b(0) * 16 + (b(1) >> 4);
  if (year == 0) return {};
  static const char* const kQualifiers[] = {"BEF", "ABT", "-", "AFT"};
  const bool dual = b(3) == 1;
  return std::string(event) + "|" + kQualifiers[b(2) & 3] + "|" +
         std::to_string(year + (dual ? 1 : 0)) + "|" +
         std::to_string((b(1) & 15) * 2 + (b(2) >> 7)) + "|" + std::to_string((b(2) >> 2) & 31) +
         "|" + (dual ? "1|1" : "0|0");
}

// One individual's record as the reader should hold it, with its notes
// as `quillet notes` prints them.
ReadIndividual held_individual(const std::string& rec, const std::string& names,
                               const std::vector<std::string>* notes) {
  ReadIndividual p;
  std::string given = name_word(names, u16(rec, 2));
  const std::string given2 = name_word(names, u16(rec, 4));
  if (!given2.empty()) given += (given.empty() ? "" : " ") + given2;
  const char sex = rec[10] == 'M' || rec[10] == 'F' ? rec[10] : 'U';
  p.names = given + "|" + name_word(names, u16(rec, 0)) + "|" + sex;
  for (const std::string& e :
       {date_read_back(rec, 11, "Birth"), date_read_back(rec, 23, "Christening")}) {
    if (!e.empty()) p.events.push_back(e);
  }
  if (notes != nullptr) {
    std::string text;
    for (std::size_t i = 0; i < notes->size(); ++i) text += (i > 0 ? "\n" : "") + (*notes)[i];
    p.notes.push_back(text);
  }
  return p;
}

// What the PAF files hold, read here without the PAF layer, with the
// notes as `quillet notes` prints them.
ReadBack held_in(const std::string& dir,
                 const std::map<std::uint32_t, std::vector<std::string>>& notes) {
  const std::string indiv = read_file(dir + "/INDIV2.DAT");
  const std::string names = read_file(dir + "/NAME2.DAT");
  const std::string marr = read_file(dir + "/MARR2.DAT");
  ReadBack held;
  std::map<std::uint16_t, std::string> children;  // "3,4" by marriage
  for (std::uint32_t rin = 1; (rin + 1) * 92 <= indiv.size(); ++rin) {
    const std::string rec = indiv.substr(std::size_t{rin} * 92, 92);
    const auto it = notes.find(rin);
    held.individuals[std::to_string(rin)] =
        held_individual(rec, names, it == notes.end() ? nullptr : &it->second);
    std::string& kids = children[u16(rec, 78)];
    kids += (kids.empty() ? "" : ",") + std::to_string(rin);
  }
  for (std::uint16_t m = 1; (std::size_t{m} + 1) * 28 <= marr.size(); ++m) {
    const std::uint16_t husband = u16(marr, std::size_t{m} * 28);
    const std::uint16_t wife = u16(marr, std::size_t{m} * 28 + 2);
    if (husband != 0 || wife != 0 || !children[m].empty()) {
      held.families.insert(std::to_string(husband) + "|" + std::to_string(wife) + "|" +
                           children[m]);
    }
  }
  return held;
}

void expect_round_trip(const std::string& dir) {
  const std::string gramps = gramps_program();
  if (gramps.empty()) {
    GTEST_SKIP() << "gramps is not installed (Debian package gramps): the round trip through "
                    "a real GEDCOM reader is not checked";
  }
  TempDir work;
  const CommandResult exported = run_cli({"export", dir, "--gedcom", work.file("export.ged")});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string home = work.file("home");
  fs::create_directories(home);
  // Gramps's folders in the test's own, so nothing of the user's is read
  // or written.
  const std::string env = "HOME=" + quoted(home) + " GRAMPSHOME=" + quoted(home) +
                          " XDG_CONFIG_HOME=" + quoted(home + "/config") +
                          " XDG_DATA_HOME=" + quoted(home + "/data") +
                          " XDG_CACHE_HOME=" + quoted(home + "/cache");
  const std::string import = env + " " + quoted(gramps) + " -y -C tree -i " +
                             quoted(work.file("export.ged")) + " > " +
                             quoted(work.file("gramps.log")) + " 2>&1";
  ASSERT_EQ(std::system(import.c_str()), 0) << read_file(work.file("gramps.log"));
  const std::string read = env + " " + python_of(gramps) + " " + quoted(GRAMPS_READ) + " tree > " +
                           quoted(work.file("read.tsv")) + " 2> " + quoted(work.file("read.log"));
  ASSERT_EQ(std::system(read.c_str()), 0) << read_file(work.file("read.log"));
  const ReadBack back = read_gramps_tree(read_file(work.file("read.tsv")));
  const ReadBack held = held_in(dir, quillet_notes(dir));
  ASSERT_EQ(back.individuals.size(), held.individuals.size());
  for (const auto& [rin, p] : held.individuals) {
    ASSERT_TRUE(back.individuals.contains(rin)) << "RIN " << rin;
    const ReadIndividual& got = back.individuals.at(rin);
    EXPECT_EQ(got.names, p.names) << "RIN " << rin;
    EXPECT_EQ(got.events, p.events) << "RIN " << rin;
    EXPECT_EQ(got.notes, p.notes) << "RIN " << rin;
  }
  EXPECT_EQ(back.families, held.families);
}

TEST(GrampsRoundTrip, TheDemoDatabaseReadsBackWhole) {
  TempDir dir;
  const std::string command =
      quoted(QUILLET_MAKE_DEMO) + " " + quoted(dir.file("demo")) + " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  expect_round_trip(dir.file("demo"));
}

TEST(GrampsRoundTrip, NotesOfEveryShapeReadBackWhole) {
  TempDir dir;
  const std::string words = "Baptised at the parish church of St Mary by the curate ";
  std::string long_words;
  while (long_words.size() < 253) long_words += words;
  long_words.resize(253);
  while (long_words.back() == ' ') long_words.back() = 'x';
  PafFixture db;
  db.individual("M\x94LLER", "J\x81rgen", "Andr\x82")
      .male()
      .born(packed_date(1750, 2, 10, 2, 1))
      .christened(packed_date(1750, 3, 0, 1))
      .notes({"", "After an empty line.", "Mail: a@b.org, @@ and @", long_words,
              std::string(253, 'w'), "", "  indented",
              "\x8F"
              "ke " +
                  std::string(250, '\x82')});
  db.individual("\x9ALLMANN", "Zo\x89")
      .female()
      .born(packed_date(1801, 0, 0, 0))
      .notes({"   starts with blanks",
              std::string(1, 'a') + std::string(126, ' ') + std::string(126, 'b')});
  db.individual("", "Foundling").sex('?').born(packed_date(1830, 0, 0, 3)).notes({[] {
    std::string s;
    while (s.size() < 253) s += "a ";
    s.resize(253);
    return s;
  }()});
  db.individual("FRAN\x87OIS").male().christened(packed_date(1855, 12, 24));
  db.individual("SMITH", "Ann").female();
  db.marriage(1, 2, {3, 4});
  db.marriage(0, 5, {});
  db.write(dir.str());
  expect_round_trip(dir.str());
}

}  // namespace
}  // namespace quillet::testing

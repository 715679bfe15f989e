// quillet_make_demo [--people N] DIR: writes a demo PAF database into DIR
// to try the program on, without touching a real family database: four
// families of fifty individuals over five generations, names with a few
// code page 437 letters, two individuals of the same surname and first
// given name, birth and christening dates, marriages, existing notes of
// several shapes, and SAMPLE.TXT, a short text file to add. With --people
// N the database holds N individuals: fewer, the first N of the families;
// more, the families followed by made-up individuals of the same surnames,
// a third of them with a note, to try runs over a large database.
//
// A directory that already holds any PAF data file is refused: the tool
// never replaces someone's data.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "os/file_error.h"
#include "os/file_system.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "unicode/printable.h"

namespace {

using quillet::testing::DateBytes;
using quillet::testing::Lines;
using quillet::testing::packed_date;
using quillet::testing::PafFixture;

// Code page 437 letters, spelled out so the source stays ASCII.
#define U_UML "\x81"  // u with diaeresis
#define E_ACU "\x82"  // e with acute
#define A_UML "\x84"  // a with diaeresis
#define E_GRV "\x8a"  // e with grave
#define E_UML "\x89"  // e with diaeresis
#define C_CED "\x87"  // c with cedilla
#define O_UML "\x94"  // o with diaeresis
#define A_RNG "\x8f"  // A with ring above

constexpr int kAbout = 1;
constexpr int kBefore = 0;
constexpr int kAfter = 3;

struct Person {
  const char* surname;
  const char* given1;
  const char* given2;
  char sex;        // 'M', 'F', or another byte for neither
  DateBytes born;  // year 0: no birth date
  DateBytes christened;
};

DateBytes on(int year, int month = 0, int day = 0) { return packed_date(year, month, day); }
DateBytes qualified(int qualifier, int year) { return packed_date(year, 0, 0, qualifier); }
const DateBytes kNone{};

// RINs are the positions in this table, from 1.
const Person kPeople[] = {
    // The SMITH family of Ashford.
    {"SMITH", "John", "", 'M', on(1802, 3, 12), kNone},                  // 1
    {"BROWN", "Mary", "", 'F', qualified(kAbout, 1805), kNone},          // 2
    {"SMITH", "William", "Henry", 'M', on(1825, 6, 2), on(1825, 6, 9)},  // 3
    {"SMITH", "Elizabeth", "", 'F', on(1827, 1, 30), kNone},             // 4
    {"SMITH", "Thomas", "", 'M', kNone, on(1830, 11, 14)},               // 5
    {"TAYLOR", "Ann", "", 'F', on(1828, 9), kNone},                      // 6
    {"SMITH", "John", "Edward", 'M', on(1850, 4, 21), kNone},            // 7
    {"SMITH", "Sarah", "", 'F', on(1852, 8, 5), kNone},                  // 8
    {"SMITH", "George", "", 'M', kNone, on(1855, 2, 18)},                // 9
    {"HILL", "Emma", "", 'F', on(1853), kNone},                          // 10
    {"SMITH", "Henry", "", 'M', on(1875, 12, 25), kNone},                // 11
    {"SMITH", "Alice", "", 'F', on(1878, 7, 7), kNone},                  // 12
    {"SMITH", "Mary", "Ann", 'F', on(1880, 5, 1), kNone},                // 13
    // The BAUER family of Ulm.
    {"BAUER", "J" U_UML "rgen", "", 'M', on(1840, 10, 3), kNone},      // 14
    {"WEBER", "K" A_UML "the", "", 'F', on(1843, 2, 11), kNone},       // 15
    {"BAUER", "Friedrich", "", 'M', on(1865, 3, 19), kNone},           // 16
    {"BAUER", "Anna", "", 'F', on(1867, 6, 24), kNone},                // 17
    {"BAUER", "G" U_UML "nther", "", 'M', on(1870, 1, 8), kNone},      // 18
    {"BAUER", "Lotte", "", 'F', kNone, on(1872, 4, 14)},               // 19
    {"SCHMIDT", "Maria", "", 'F', on(1868, 11, 30), kNone},            // 20
    {"BAUER", "Karl", "", 'M', on(1890, 9, 9), kNone},                 // 21
    {"BAUER", "Hilde", "", 'F', on(1893, 3, 3), kNone},                // 22
    {"BAUER", "J" U_UML "rgen", "Karl", 'M', on(1895, 8, 17), kNone},  // 23
    // The LAVOIE family of Trois-Rivieres.
    {"LAVOIE", "Andr" E_ACU, "", 'M', qualified(kAbout, 1790), kNone},     // 24
    {"GAGNON", "H" E_ACU "l" E_GRV "ne", "", 'F', on(1793, 5, 2), kNone},  // 25
    {"LAVOIE", "Joseph", "", 'M', on(1815, 3, 19), on(1815, 3, 20)},       // 26
    {"LAVOIE", "Marie", "", 'F', on(1818, 8, 15), kNone},                  // 27
    {"LAVOIE", "Pierre", "", 'M', kNone, on(1820, 6, 29)},                 // 28
    {"LAVOIE", "Genevi" E_GRV "ve", "", 'F', on(1823, 1, 3), kNone},       // 29
    {"ROY", "Zo" E_UML, "", 'F', on(1818, 12, 1), kNone},                  // 30
    {"LAVOIE", "Louis", "", 'M', on(1840, 8, 25), kNone},                  // 31
    {"LAVOIE", "C" E_ACU "line", "", 'F', on(1843, 4, 4), kNone},          // 32
    {"LAVOIE", "Fran" C_CED "ois", "", 'M', on(1846, 10, 4), kNone},       // 33
    // The LINDQVIST family of Uppsala.
    {"LINDQVIST", "Bj" O_UML "rn", "", 'M', packed_date(1750, 2, 10, 2, 1), kNone},  // 34
    {"NILSSON", "Ingrid", "", 'F', on(1752, 7, 19), kNone},                          // 35
    {"LINDQVIST", "G" O_UML "ran", "", 'M', on(1775, 4, 30), kNone},                 // 36
    {"LINDQVIST", "Karin", "", 'F', on(1778, 11, 11), kNone},                        // 37
    {"LINDQVIST", "Sven", "", 'M', qualified(kBefore, 1780), kNone},                 // 38
    {"LINDQVIST", "M" A_UML "rta", "", 'F', on(1783, 6, 6), kNone},                  // 39
    {"OLSDOTTER", "Britta", "", 'F', on(1777, 1, 22), kNone},                        // 40
    {"LINDQVIST", "Nils", "", 'M', on(1800, 12, 6), kNone},                          // 41
    {"LINDQVIST", "Anna", "Maria", 'F', on(1803, 3, 25), kNone},                     // 42
    {"LINDQVIST", "Erik", "", 'M', kNone, on(1805, 5, 18)},                          // 43
    {"LINDQVIST", A_RNG "sa", "", 'F', on(1808, 9, 29), kNone},                      // 44
    // Families joined by marriage, and the youngest generation.
    {"SMITH", "Arthur", "", 'M', on(1915, 2, 14), kNone},         // 45
    {"SMITH", "Margaret", "", 'F', on(1918, 11, 11), kNone},      // 46
    {"JONES", "Edith", "", 'F', on(1845, 5, 9), kNone},           // 47
    {"LAVOIE", "Paul", "", 'M', qualified(kAfter, 1870), kNone},  // 48
    {"LAVOIE", "Rose", "", 'F', on(1872, 7, 22), kNone},          // 49
    {"SMITH", "", "", '?', kNone, kNone},                         // 50
};

struct Family {
  int husband;
  int wife;
  std::vector<int> children;
};

const Family kFamilies[] = {
    {1, 2, {3, 4, 5}},          {3, 6, {7, 8, 9}},          {7, 10, {11, 12, 13}},
    {14, 15, {16, 17, 18, 19}}, {16, 20, {21, 22, 23}},     {24, 25, {26, 27, 28, 29}},
    {26, 30, {31, 32, 33}},     {34, 35, {36, 37, 38, 39}}, {36, 40, {41, 42, 43, 44}},
    {11, 22, {45, 46, 50}},     {31, 47, {48, 49}},
};

struct Notes {
  int rin;
  Lines lines;
};

const Notes kNotes[] = {
    // A short note: its text ends in the first half of its one block, and
    // the second half is empty.
    {1, {"Farmer at Ashford, Kent.", "Buried in the churchyard of St Mary."}},
    // Text that runs on into the second half of its block.
    {14,
     {"Master baker in the Hirschstrasse from 1866 until 1901.",
      "Served in the war of 1870 with the Wuerttemberg infantry.",
      "Letters to his brother in Ohio are kept by the family."}},
    // A long note over several blocks, with empty lines between paragraphs.
    {24,
     {"Came from Normandy as a boy with his father, a ship's carpenter.",
      "Settled on the north shore of the river below the town in 1808.", "",
      "The marriage contract of 1814 names his parents and lists the",
      "furniture, two cows and a plough that Helene brought with her.", "",
      "Churchwarden of the parish from 1830 to 1835, according to the",
      "register of the fabrique, which he signed with a firm hand.", "",
      "Sources: parish registers, notarial records, the 1831 census",
      "and family letters copied by his granddaughter Celine in 1890.", "",
      "His house still stands, though the barn burned down in 1902."}},
    {34, {"Soldier in the Uppland regiment.", "", "Later a crofter at Vaksala."}},
    {41, {"Emigrated to Minnesota in 1852."}},
};

constexpr std::string_view kSample =
    "Source: parish register of St Mary, Ashford, Kent.\r\n"
    "Transcribed from the microfilm at the county record office.\r\n"
    "\r\n"
    "Entries checked against the bishop's transcripts.\r\n";

bool holds_paf_data(quillet::os::FileSystem& fs, const std::string& dir) {
  for (const char* name : {"INDIV2.DAT", "NAME2.DAT", "MARR2.DAT", "NOTES2.DAT"}) {
    if (fs.find(dir + "/" + name).kind == quillet::os::Found::Kind::file) return true;
  }
  return false;
}

constexpr int kMostPeople = 65535;  // a RIN is a 2-byte reference

// The made-up individual with RIN `rin` (past the families): a surname of
// the families, one of a few given names, a birth year, and for every
// third a note.
void add_made_up(PafFixture& db, int rin) {
  static const char* const kSurnames[] = {"SMITH", "BAUER", "LAVOIE", "LINDQVIST", "JONES"};
  static const char* const kGiven[] = {"John", "Mary", "Anna", "Pierre", "Karin", "Thomas"};
  const auto n = static_cast<std::size_t>(rin);
  auto& person = db.individual(kSurnames[n % std::size(kSurnames)],
                               kGiven[(n / std::size(kSurnames)) % std::size(kGiven)])
                     .sex(n % 2 == 0 ? 'M' : 'F')
                     .born(on(1700 + rin % 250, 1 + rin % 12, 1 + rin % 28));
  if (rin % 3 == 0) person.notes({"Made-up individual " + std::to_string(rin) + " of the demo."});
}

PafFixture demo_database(int people) {
  PafFixture db;
  int rin = 0;
  for (const Person& p : kPeople) {
    if (++rin > people) break;
    auto& person = db.individual(p.surname, p.given1, p.given2)
                       .sex(static_cast<std::uint8_t>(p.sex))
                       .born(p.born)
                       .christened(p.christened);
    for (const Notes& n : kNotes) {
      if (n.rin == rin) person.notes(n.lines);
    }
  }
  for (rin = static_cast<int>(std::size(kPeople)) + 1; rin <= people; ++rin) add_made_up(db, rin);
  // The families whose parents are there, with the children that are.
  for (const Family& f : kFamilies) {
    if (f.husband > people || f.wife > people) continue;
    std::vector<int> children;
    for (int c : f.children) {
      if (c <= people) children.push_back(c);
    }
    db.marriage(f.husband, f.wife, children);
  }
  return db;
}

// SAMPLE.TXT through the file interface; a file of that name is replaced.
void write_sample(quillet::os::FileSystem& fs, const std::string& dir) {
  const std::string path = dir + "/SAMPLE.TXT";
  fs.remove(path);
  auto file = fs.open(path, quillet::os::OpenMode::create_new);
  file->write_at(0, {reinterpret_cast<const std::uint8_t*>(kSample.data()), kSample.size()});
  file->sync();
  file->close();
}

constexpr const char* kUsage =
    "Usage: quillet_make_demo [--people N] DIR\n"
    "\n"
    "Writes a demo PAF database (INDIV2.DAT, NAME2.DAT, MARR2.DAT,\n"
    "NOTES2.DAT) and SAMPLE.TXT, a short text to add, into DIR, which is\n"
    "created if need be. A DIR that holds PAF data files already is refused.\n"
    "\n"
    "  --people N  N individuals (1 to 65535; 50 when not given): the first\n"
    "              N of the demo's four families, or the families followed\n"
    "              by made-up individuals, a third of them with notes\n"
    "  --help      show this text and exit\n";

// The options; nothing, after telling why, when they are wrong.
struct Options {
  std::string dir;
  int people = static_cast<int>(std::size(kPeople));
};

std::optional<Options> read_options(int argc, char** argv) {
  namespace cli = quillet::cli;
  const std::vector<std::string> args(argv + 1, argv + argc);
  constexpr cli::KnownOption kKnown[] = {{"--people", "", "a number"}};
  std::string why;
  const auto line = cli::split_command_line(args, kKnown, why);
  Options o;
  if (line && line->operands.size() != 1) why = "one directory is needed";
  if (line && why.empty() && line->has("--people")) {
    const auto n = cli::parse_rin(line->options.find("--people")->second);
    if (n) {
      o.people = static_cast<int>(*n);
    } else {
      why = "--people takes a number from 1 to " + std::to_string(kMostPeople);
    }
  }
  if (!why.empty()) {
    std::fprintf(stderr, "quillet_make_demo: %s; see quillet_make_demo --help\n",
                 quillet::unicode::printable(why).c_str());
    return std::nullopt;
  }
  o.dir = line->operands.front();
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  if (quillet::cli::wants_help(std::vector<std::string>(argv + 1, argv + argc))) {
    std::fputs(kUsage, stdout);
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 2;
  }
  const std::optional<Options> options = read_options(argc, argv);
  if (!options) return 2;
  const std::string& dir = options->dir;
  const std::string shown = quillet::unicode::printable(dir);
  try {
    std::filesystem::create_directories(dir);
    auto fs = quillet::os::make_posix_file_system();
    if (holds_paf_data(*fs, dir)) {
      std::fprintf(stderr, "%s already holds PAF data files; nothing written.\n", shown.c_str());
      return 1;
    }
    demo_database(options->people).write(dir);
    write_sample(*fs, dir);
    // The demo must be a sound database, or trying the program on it
    // would show faults that are the demo's own.
    const auto problems = quillet::testing::check_database(dir);
    for (const auto& p : problems) std::fprintf(stderr, "demo database: %s\n", p.c_str());
    if (!problems.empty()) return 1;
    std::printf("Demo database of %d individuals and SAMPLE.TXT written to %s\n", options->people,
                shown.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", quillet::unicode::printable(e.what()).c_str());
    return 1;
  }
  return 0;
}

// quillet_bench_database DIR KIND N SEED: writes a large seeded database for
// the whole-program benchmarks (scripts/bench) with the fixture builder.
//
//   people  N individuals (at most 65,535) with names drawn from a small
//           list; about half have notes of one to six lines of up to 60
//           characters, a few of them spanning several blocks. Beside it
//           the texts to add: T10.TXT (10 lines), T1.TXT (1 line) and
//           T704.TXT (704 lines of at most 60 characters, over 20,000
//           bytes, so the size warning comes up).
//   mapped  the people database with, for `quillet add --map`, a text of
//           three lines of its own for each individual (texts/M1.TXT to
//           texts/MN.TXT), MAP.CSV giving each RIN its text in RIN order,
//           and T3.TXT, a text of the same size, for the run with one text.
//   full    N individuals, each with notes of four lines that fill one
//           block, so that with 65,535 of them NOTES2.DAT is full; one in
//           a hundred mentions Ashford. Surnames with code page 437
//           letters beside the plain ones, for quillet find.
//   logged  the people database with 100 backup folders of finished runs,
//           each with its manifest and run record, for quillet log (a
//           database keeps only its latest five; these are made as a
//           history that long would be).
//   dirty   N individuals without notes and a NOTES2.DAT of 65,535 blocks
//           in which every record from block 2 on has bytes behind its end
//           marker, so the note check rewrites every one of them.
//
// The same arguments always give the same bytes.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "backup/backup_folders.h"
#include "backup/manifest.h"
#include "backup/record/run_record.h"
#include "backup/record/run_record_file.h"
#include "support/paf_fixture.h"

namespace {

using quillet::testing::Lines;
using quillet::testing::PafFixture;

constexpr const char* kSurnames[] = {"SMITH", "JONES",  "BROWN",   "TAYLOR", "WILSON",  "DAVIES",
                                     "EVANS", "THOMAS", "ROBERTS", "WALKER", "WRIGHT",  "HALL",
                                     "GREEN", "WOOD",   "HARRIS",  "CLARKE", "JACKSON", "MOORE"};
constexpr const char* kGiven[] = {"John", "Mary",   "William", "Ann",    "James",
                                  "Jane", "Thomas", "Sarah",   "George", "Elizabeth"};

std::string words(std::mt19937& rng, std::size_t length) {
  static const char* const kWords[] = {"born", "at",   "the",  "farm",     "parish",  "of",
                                       "St",   "Mary", "1850", "baptised", "witness", "register"};
  std::string s;
  while (s.size() < length) {
    if (!s.empty()) s += ' ';
    s += kWords[rng() % std::size(kWords)];
  }
  s.resize(length);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s.empty() ? "x" : s;
}

void write_text(const std::filesystem::path& path, int lines, std::mt19937& rng) {
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < lines; ++i) {
    if (i % 10 == 9) {
      out << "\r\n";
    } else {
      out << words(rng, 30 + rng() % 31) << "\r\n";
    }
  }
}

void people(const std::string& dir, int n, std::mt19937& rng) {
  PafFixture db;
  for (int rin = 1; rin <= n; ++rin) {
    auto& person =
        db.individual(kSurnames[rng() % std::size(kSurnames)], kGiven[rng() % std::size(kGiven)]);
    if (rng() % 2 == 0) {
      Lines notes;
      const int count = 1 + static_cast<int>(rng() % 6);
      for (int i = 0; i < count; ++i) notes.push_back(words(rng, 10 + rng() % 51));
      person.notes(notes);
    }
  }
  db.write(dir);
  const std::filesystem::path d(dir);
  write_text(d / "T10.TXT", 10, rng);
  write_text(d / "T1.TXT", 1, rng);
  write_text(d / "T704.TXT", 704, rng);
}

void mapped(const std::string& dir, int n, std::mt19937& rng) {
  people(dir, n, rng);
  const std::filesystem::path d(dir);
  std::filesystem::create_directories(d / "texts");
  std::ofstream map(d / "MAP.CSV", std::ios::binary);
  map << "rin,file\n";
  for (int rin = 1; rin <= n; ++rin) {
    const std::string name = "texts/M" + std::to_string(rin) + ".TXT";
    write_text(d / name, 3, rng);
    map << rin << ',' << name << '\n';
  }
  write_text(d / "T3.TXT", 3, rng);
}

void dirty(const std::string& dir, int n, std::mt19937& rng) {
  PafFixture db;
  for (int rin = 1; rin <= n; ++rin) db.individual("SMITH", kGiven[rng() % std::size(kGiven)]);
  for (int block = 2; block <= 65535; ++block) {
    quillet::paf::NoteBlock b{};
    // First half: no link, "AB", the end marker, then stray bytes; the
    // second half must become zeros.
    b.first_half[2] = 0x01;
    b.first_half[3] = 'A';
    b.first_half[4] = 'B';
    for (std::size_t i = 8; i < b.first_half.size(); ++i)
      b.first_half[i] = static_cast<std::uint8_t>(rng());
    for (auto& byte : b.second_half) byte = static_cast<std::uint8_t>(rng() | 1);
    db.raw_block(static_cast<std::uint16_t>(block), b);
  }
  db.last_block(65535);
  db.write(dir);
  write_text(std::filesystem::path(dir) / "T1.TXT", 1, rng);
}

void full(const std::string& dir, int n, std::mt19937& rng) {
  static const char* const kAccented[] = {"M\x81LLER", "LAVOIE", "B\x84R", "ANDR\x82"};
  PafFixture db;
  for (int rin = 1; rin <= n; ++rin) {
    const bool accented = rng() % 4 == 0;
    auto& person = db.individual(accented ? kAccented[rng() % std::size(kAccented)]
                                          : kSurnames[rng() % std::size(kSurnames)],
                                 kGiven[rng() % std::size(kGiven)]);
    Lines notes;
    // Four lines of 60 characters with their terminators fill one
    // block's 254 text bytes.
    for (int i = 0; i < 4; ++i) notes.push_back(words(rng, 60));
    if (rng() % 100 == 0) notes[1] = "buried at Ashford, Kent, in the parish register";
    person.notes(notes);
  }
  db.write(dir);
}

void logged(const std::string& dir, int n, std::mt19937& rng) {
  namespace backup = quillet::backup;
  people(dir, n, rng);
  const std::filesystem::path top = std::filesystem::path(dir) / backup::kBackupsFolder;
  std::filesystem::create_directory(top);
  std::filesystem::permissions(top, std::filesystem::perms::owner_all);
  const auto write_private = [](const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  };
  for (int run = 1; run <= 100; ++run) {
    const std::time_t when = 1798000000 + run * 3600;
    const std::filesystem::path folder = top / backup::folder_name(run, when);
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    backup::Manifest m;
    m.run = "quillet add T10.TXT to RIN " + std::to_string(run);
    m.started = "2026-12-25 10:41:33";
    m.finished = "2026-12-25 10:41:34";
    for (const char* f : backup::kBackedUpFiles) {
      m.before[f] = {0, std::string(64, '0')};
      m.after[f] = {0, std::string(64, '0')};
    }
    write_private(folder / backup::kManifestName, backup::format_manifest(m));
    backup::RunStart start;
    start.run = m.run;
    for (int i = 0; i < 10; ++i) start.lines.push_back(words(rng, 50));
    start.rins = {static_cast<std::uint32_t>(run)};
    write_private(folder / backup::kRunRecordName,
                  backup::format_start(start) + backup::format_end(backup::RunEnd::finished, 0));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s DIR people|mapped|full|logged|dirty N SEED\n", argv[0]);
    return 2;
  }
  try {
    const std::string dir = argv[1];
    const std::string kind = argv[2];
    const int n = std::atoi(argv[3]);
    std::mt19937 rng(static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10)));
    std::filesystem::create_directories(dir);
    if (n < 1 || n > 65535) throw std::runtime_error("N must be 1 to 65535");
    if (kind == "people") {
      people(dir, n, rng);
    } else if (kind == "mapped") {
      mapped(dir, n, rng);
    } else if (kind == "full") {
      full(dir, n, rng);
    } else if (kind == "logged") {
      logged(dir, n, rng);
    } else if (kind == "dirty") {
      dirty(dir, n, rng);
    } else {
      throw std::runtime_error("unknown kind " + kind);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillet_bench_database: %s\n", e.what());
    return 1;
  }
  return 0;
}

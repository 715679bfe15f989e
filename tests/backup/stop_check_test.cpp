// The check that lets an undo put back the backup of a run that recorded
// no end: every way the run may have changed the files passes, any other
// change refuses, naming the file.
#include "backup/resume/internal/stop_check.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>

#include "backup/resume/run_files.h"
#include "support/temp_dir.h"

namespace quillet::backup {
namespace {

constexpr std::size_t kIndiv = 92;
constexpr std::size_t kRecord = 128;

// RINs 1 to 3 (records 2 to 4), RIN 2's notes in block 3; NOTES2.DAT's
// blocks 1 to 3 in use.
std::string indiv_bytes() {
  std::string s(4 * kIndiv, 'i');
  s[2 * kIndiv + 90] = 3;  // RIN 2's notes pointer
  s[2 * kIndiv + 91] = 0;
  s[kIndiv + 90] = 0;  // RIN 1 has no notes
  s[kIndiv + 91] = 0;
  return s;
}
std::string notes_bytes() {
  std::string s(8 * kRecord, 'n');
  s.replace(0, 11, std::string("H3") + std::string(9, ' '));
  s[6 * kRecord] = 0;  // block 3 ends RIN 2's chain
  s[6 * kRecord + 1] = 0;
  return s;
}
paf::NoteRecord record_of(const std::string& file, std::uint32_t n) {
  paf::NoteRecord r{};
  std::copy_n(file.begin() + static_cast<std::ptrdiff_t>((n - 1) * kRecord), kRecord, r.begin());
  return r;
}
std::string with_record(std::string file, std::uint32_t n, const paf::NoteRecord& r) {
  file.replace((n - 1) * kRecord, kRecord, std::string(r.begin(), r.end()));
  return file;
}

// RIN 1 gets its first note in block 4; RIN 2's last block, record 7, is
// rewritten along with record 5 of its chain.
paf::NoteRecord linked_last_block() {
  paf::NoteRecord r = record_of(notes_bytes(), 7);
  r[5] = 'T';
  return r;
}
RunRecord record() {
  RunRecord r;
  r.start.rins = {1, 2};
  RecordedGroup g;
  g.header_before = record_of(notes_bytes(), 1);
  g.next_free_before = 4;
  g.length_before = 8 * kRecord;
  g.turns = {
      {0, 1, 4, 5, pointer_link(2, 0, 4)},
      {1, 2, 5, 5,
       chain_link({{5, record_of(notes_bytes(), 5), record_of(notes_bytes(), 5)},
                   {7, record_of(notes_bytes(), 7), linked_last_block()}},
                  false)},
  };
  r.groups = {g};
  return r;
}

struct Files {
  std::string indiv = indiv_bytes();
  std::string notes = notes_bytes();
};

// Every write the run records, as it makes them.
Files run_done() {
  Files f;
  f.indiv[kIndiv + 90] = 4;
  paf::NoteRecord header = record_of(f.notes, 1);
  paf::put_last_block(header, 4);
  f.notes = with_record(f.notes, 1, header);
  f.notes += std::string(2 * kRecord, 'x');  // block 4
  f.notes = with_record(f.notes, 7, linked_last_block());
  paf::NoteRecord other = record_of(f.notes, 5);
  other[100] = 0;  // the chain's other record, cleared behind its end marker
  f.notes = with_record(f.notes, 5, other);
  return f;
}

TEST(StopCheck, PassesWhatTheRunRecordedAndRefusesAnyOtherChange) {
  enum Refused { none, indiv, notes };
  struct Case {
    const char* name;
    std::function<void(Files&)> change;
    bool recorded;
    Refused refused;
  };
  const Case cases[] = {
      {"nothing written", [](Files&) {}, true, none},
      {"every recorded write", [](Files& f) { f = run_done(); }, true, none},
      {"the note file check's clearing",
       [](Files& f) { f.notes.replace(6 * kRecord - 10, 10, std::string(10, '\0')); }, true, none},
      {"the clearing, and no record",
       [](Files& f) { f.notes.replace(6 * kRecord - 10, 10, std::string(10, '\0')); }, false, none},
      {"a notes pointer set elsewhere", [](Files& f) { f.indiv[kIndiv + 90] = 9; }, true, indiv},
      {"another byte of that individual", [](Files& f) { f.indiv[kIndiv + 3] = 'z'; }, true, indiv},
      {"another individual", [](Files& f) { f.indiv[3 * kIndiv + 3] = 'z'; }, true, indiv},
      {"INDIV2.DAT longer", [](Files& f) { f.indiv += 'z'; }, true, indiv},
      {"the last block neither as before nor as after",
       [](Files& f) { f.notes[6 * kRecord + 9] = 'z'; }, true, notes},
      {"a record of another chain", [](Files& f) { f.notes[2 * kRecord + 9] = 'z'; }, true, notes},
      {"a byte of the header besides last_block", [](Files& f) { f.notes[50] = 'z'; }, true, notes},
      {"NOTES2.DAT shorter", [](Files& f) { f.notes.pop_back(); }, true, notes},
      {"a new block, and no record", [](Files& f) { f.notes += std::string(256, 'x'); }, false,
       notes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    Files f;
    testing::write_file(dir.file("INDIV2.copy"), f.indiv);
    testing::write_file(dir.file("NOTES2.copy"), f.notes);
    c.change(f);
    testing::write_file(dir.file("INDIV2.DAT"), f.indiv);
    testing::write_file(dir.file("NOTES2.DAT"), f.notes);
    const BackedUpPair pair{dir.file("INDIV2.copy"), dir.file("INDIV2.DAT"),
                            dir.file("NOTES2.copy"), dir.file("NOTES2.DAT")};
    auto fs = os::make_posix_file_system(".");
    const std::optional<std::string> refused =
        unexplained_change(*fs, pair, c.recorded ? std::optional(record()) : std::nullopt);
    const std::optional<std::string> expected =
        c.refused == none ? std::nullopt
                          : std::optional(c.refused == indiv ? pair.indiv : pair.notes);
    EXPECT_EQ(refused, expected);
  }
}

}  // namespace
}  // namespace quillet::backup

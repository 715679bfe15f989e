// INDIV2.DAT and NAME2.DAT: headers, record numbers, the one write, reads
// past the end, and how the files are found and opened.
#include "paf/individual_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "os/file_error.h"
#include "paf/marriage_file.h"
#include "paf/name_text.h"
#include "paf/notes_file.h"
#include "paf/references.h"
#include "paf_test_disk.h"
#include "support/paf_fixture.h"

namespace quillet::paf {
namespace {

using testing::packed_date;
using testing::PafFixture;

// Checks the openers, the record reads, the counts and the single record write for INDIV2.DAT, and
// the name lookups over NAME2.DAT. A test puts a file on its own Disk, either patterned bytes with
// a few set by hand or a small database from PafFixture, opens it through disk.fs and compares
// what comes back with what it put there. Record 1 is the header, so RIN n and name entry n both
// lie in record n + 1. Offsets below are computed from this size.
constexpr std::size_t kSize = IndividualRecord::kSize;

// NAME2.DAT as the lookup opens it: found without regard to case, read only.
NameFile open_names(os::FileSystem& fs, const std::string& name_path) {
  return {RecordFile(open_found(fs, name_path, os::OpenMode::read_only), NameRecord::kSize)};
}

// The field is the ten bytes from offset 1. Blanks on either side of the digits are ignored, and a
// field without digits counts as 0. 9999999999 does not fit 32 bits, but a double holds it
// exactly.
TEST(IndividualCount, ReadsCharacters2To11OfTheHeader) {
  struct Case {
    std::string field;
    double count;
  } cases[] = {
      {" 1234     ", 1234}, {"1234      ", 1234}, {"          ", 0},
      {"ABCDEFGHIJ", 0},    {"00012     ", 12},   {"9999999999", 9999999999.0},
  };
  for (const auto& c : cases) {
    Disk disk;
    Bytes file = patterned(3, kSize);
    std::copy(c.field.begin(), c.field.end(), file.begin() + 1);
    disk.put("INDIV2.DAT", file);
    IndividualFile f = open_individual_file(disk.fs, disk.path("indiv2.dat"));
    EXPECT_EQ(individual_count(f), c.count) << c.field;
  }
}

TEST(IndividualCount, ByLengthIsARealNumber) {
  struct Case {
    std::size_t bytes;
    double count;
  } cases[] = {{93 * kSize, 92}, {kSize, 0}, {3 * kSize + kSize / 2, 2.5}, {0, -1}};
  for (const auto& c : cases) {
    Disk disk;
    disk.put("INDIV2.DAT", Bytes(c.bytes, 0x20));
    IndividualFile f = open_individual_file(disk.fs, disk.path("indiv2.dat"));
    EXPECT_EQ(individual_count_by_length(f), c.count) << c.bytes;
  }
}

TEST(ReadIndividual, ReadsRecordRinPlusOneRoundedHalfToEven) {
  Disk disk;
  Bytes file = patterned(8, kSize);
  // The first byte of a record holds the record's own number, so the byte read back tells which
  // record was fetched.
  for (std::size_t r = 1; r <= 8; ++r) file[(r - 1) * kSize] = static_cast<std::uint8_t>(r);
  disk.put("INDIV2.DAT", file);
  IndividualFile f = open_individual_file(disk.fs, disk.path("indiv2.dat"));
  struct Case {
    double rin;
    // RIN + 1 goes to the nearest whole number, a tie to the even one: 2.5 gives 3.5 and so record
    // 4, and 3.5 gives 4.5 and record 4 again. Rounding halves up would fetch record 5 for the
    // latter.
    int record;
  } cases[] = {{1, 2}, {2.5, 4}, {3.5, 4}, {6, 7}};
  for (const auto& c : cases) {
    const auto read = read_individual(f, c.rin);
    EXPECT_FALSE(read.past_end);
    EXPECT_EQ(read.record.bytes[0], c.record) << c.rin;
  }
}

TEST(ReadIndividual, DecodesEveryInterpretedField) {
  Disk disk;
  PafFixture db;
  // RINs follow the order of these calls, so John is 1, Mary 2 and Ann 3. The marriage below names
  // them by those numbers.
  db.individual("SMITH", "John", "Henry").male().born(packed_date(1850, 3, 5)).notes({"x"});
  db.individual("JONES", "Mary").female().christened(packed_date(1720, 6, 12, 1, 1));
  db.individual("SMITH", "Ann").sex('?');
  db.marriage(1, 2, {3});
  db.write(disk.dir.str());

  IndividualFile f = open_individual_file(disk.fs, disk.path("indiv2.dat"));
  NameFile names = open_names(disk.fs, disk.path("name2.dat"));
  const IndividualRecord john = read_individual(f, 1).record;
  const IndividualRecord mary = read_individual(f, 2).record;
  const IndividualRecord ann = read_individual(f, 3).record;

  EXPECT_EQ(entry_name(names, john.surname_ref()), "SMITH");
  EXPECT_EQ(entry_name(names, john.given1_ref()), "John");
  EXPECT_EQ(entry_name(names, john.given2_ref()), "Henry");
  // Mary has one given name only, and a reference of 0 says that there is no entry.
  EXPECT_EQ(mary.given2_ref(), 0);
  EXPECT_EQ(ann.surname_ref(), john.surname_ref());
  EXPECT_EQ(john.sex(), 'M');
  EXPECT_EQ(mary.sex(), 'F');
  EXPECT_EQ(ann.sex(), '?');
  EXPECT_EQ(john.birth_date().year(), 1850);
  EXPECT_EQ(john.birth_date().day(), 5);
  // A date that was not set decodes as year 0; the christening does not stand in for the missing
  // birth.
  EXPECT_EQ(mary.birth_date().year(), 0);
  EXPECT_EQ(mary.christening_date().year(), 1720);
  EXPECT_EQ(mary.christening_date().dual_year_offset(), 1);
  EXPECT_EQ(john.own_marriage_ref(), 1);
  EXPECT_EQ(mary.own_marriage_ref(), 1);
  // The one marriage is seen from both sides: John and Mary hold it as their own, Ann only as her
  // parents'.
  EXPECT_EQ(ann.own_marriage_ref(), 0);
  EXPECT_EQ(ann.parents_marriage_ref(), 1);
  EXPECT_EQ(john.notes_ref(), 1);
  EXPECT_EQ(mary.notes_ref(), 0);
}

TEST(ReadIndividual, ARecordPastTheEndReadsAsZerosAndSaysSo) {
  Disk disk;
  Bytes file = patterned(3, kSize);
  file.resize(3 * kSize + 10);  // record 4 holds only 10 bytes
  disk.put("INDIV2.DAT", file);
  IndividualFile f = open_individual_file(disk.fs, disk.path("indiv2.dat"));

  EXPECT_FALSE(read_individual_at(f, 3).past_end);

  // The bytes the file does hold are kept and the rest are zeros, so only past_end tells a cut
  // record from one that really ends in zeros.
  const auto partial = read_individual_at(f, 4);
  EXPECT_TRUE(partial.past_end);
  EXPECT_EQ(partial.record.bytes[9], file[3 * kSize + 9]);
  EXPECT_EQ(partial.record.bytes[10], 0);

  const auto beyond = read_individual(f, 40000);
  EXPECT_TRUE(beyond.past_end);
  EXPECT_EQ(beyond.record.bytes, IndividualRecord{}.bytes);
}

// past_end is set as soon as one byte of a record is missing: with 92-byte records, record 2 is
// whole at length 184 and cut at 183. The fifth record is asked for too and lies past the end at
// every length tried.
TEST(ReadIndividual, EveryTruncationReadsWithoutFailing) {
  const Bytes whole = patterned(4, kSize);
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    Disk disk;
    disk.put("INDIV2.DAT",
             Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
    IndividualFile f = open_individual_file(disk.fs, disk.path("indiv2.dat"));
    for (std::uint32_t r = 1; r <= 5; ++r) {
      const auto read = read_individual_at(f, r);
      const std::size_t start = (r - 1) * kSize;
      EXPECT_EQ(read.past_end, start + kSize > length) << length << " " << r;
      for (std::size_t i = 0; i < kSize; ++i) {
        const std::uint8_t expected = start + i < length ? whole[start + i] : 0;
        ASSERT_EQ(read.record.bytes[i], expected) << length << " " << r << " " << i;
      }
    }
  }
}

// The reference is stored unsigned, low byte first: 40000 is 0x9C40, so byte 90 gets 0x40 and byte
// 91 gets 0x9C.
TEST(SetNotesRef, ChangesOnlyBytes90And91OfTheRecord) {
  struct Case {
    std::uint16_t value;
    std::uint8_t low, high;
  } cases[] = {{5, 0x05, 0x00}, {40000, 0x40, 0x9C}, {65535, 0xFF, 0xFF}, {1, 0x01, 0x00}};
  for (const auto& c : cases) {
    Disk disk;
    const Bytes before = patterned(10, kSize);
    disk.put("INDIV2.DAT", before);
    IndividualFile f = open_individual_file(disk.fs, disk.path("indiv2.dat"));
    // The write takes a whole record, so it must start from the one just read; a fresh record
    // would wipe the other 90 bytes.
    IndividualRecord rec = read_individual(f, 7).record;
    rec.set_notes_ref(c.value);
    write_individual_at(f, rin_record(7), rec);
    EXPECT_EQ(read_individual(f, 7).record.notes_ref(), c.value);
    f.records.close();

    Bytes expected = before;
    // RIN 7 is record 8, which starts at 7 * kSize.
    expected[7 * kSize + 90] = c.low;
    expected[7 * kSize + 91] = c.high;
    EXPECT_EQ(disk.get("INDIV2.DAT"), expected) << c.value;
    EXPECT_EQ(disk.faulty.count(os::FileOp::write), 1);
  }
}

TEST(ReadName, EntryEIsRecordEPlusOne) {
  Disk disk;
  Bytes file = patterned(4, NameRecord::kSize);
  // Lays out one entry: two bytes of left link, 17 characters of text padded with blanks, two
  // bytes of right link. Both links go low byte first.
  auto set_entry = [&](std::size_t entry, std::string text, std::uint16_t left,
                       std::uint16_t right) {
    const std::size_t at = entry * NameRecord::kSize;
    text.resize(17, ' ');
    file[at] = static_cast<std::uint8_t>(left);
    file[at + 1] = static_cast<std::uint8_t>(left >> 8);
    std::copy(text.begin(), text.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 2));
    file[at + 19] = static_cast<std::uint8_t>(right);
    file[at + 20] = static_cast<std::uint8_t>(right >> 8);
  };
  // 0x8003 has its top bit set, so a link read as a signed number would come back negative.
  set_entry(1, "NAME", 2, 0x8003);
  set_entry(2, "Adams\xFF", 0, 0);  // a no-break space
  set_entry(3, std::string(17, ' '), 0, 0);
  disk.put("NAME2.DAT", file);

  NameFile names = open_names(disk.fs, disk.path("name2.dat"));
  const NameRecord root = read_name(names, 1).record;
  EXPECT_EQ(root.left_link(), 2);
  EXPECT_EQ(root.right_link(), 0x8003);
  EXPECT_EQ(trim_name(root.name_text()), "NAME");
  EXPECT_EQ(entry_name(names, 2), "Adams");
  EXPECT_EQ(entry_name(names, 3), "");
  EXPECT_FALSE(read_name(names, 3).past_end);
  EXPECT_TRUE(read_name(names, 4).past_end);
  EXPECT_EQ(entry_name(names, 4), "");  // past the end: an empty name
  // This is record 65536, so the 1 has to be added in more than 16 bits; otherwise the number
  // would wrap to 0.
  EXPECT_EQ(entry_name(names, 0xFFFF), "");
}

TEST(OpenFiles, FindsTheNamesWithoutRegardToCaseInTheirModes) {
  Disk disk;
  PafFixture db;
  db.individual("SMITH");
  db.write(disk.dir.str());

  IndividualFile indiv = open_individual_file(disk.fs, disk.path("indiv2.dat"));
  NameFile names = open_names(disk.fs, disk.dir.str() + "/Name2.Dat");
  MarriageFile marriages = open_marriage_file(disk.fs, disk.path("marr2.DAT"));
  NotesFile notes = open_notes_file(disk.fs, disk.path("notes2.dat"));
  // The modes stand in the order of the four opens above: only the individuals and the notes are
  // opened for writing.
  EXPECT_EQ(disk.fs.modes,
            (std::vector<os::OpenMode>{os::OpenMode::read_write, os::OpenMode::read_only,
                                       os::OpenMode::read_only, os::OpenMode::read_write}));
  EXPECT_EQ(individual_count(indiv), 1);
  EXPECT_EQ(parse_last_block(read_note_record(notes, 1).record), 0);
}

TEST(OpenFiles, AMissingFileOrDirectoryIsAnOpenFailureAndCreatesNothing) {
  Disk disk;
  const std::string missing[] = {disk.path("indiv2.dat"), disk.dir.str() + "\\NOPE\\indiv2.dat"};
  for (const auto& path : missing) {
    try {
      open_individual_file(disk.fs, path);
      // Reached only when the open did not throw, which would otherwise let the test pass without
      // checking anything.
      ADD_FAILURE() << "opened " << path;
    } catch (const os::FileError& e) {
      EXPECT_EQ(e.op(), os::FileOp::open);
      EXPECT_EQ(e.code(), ENOENT);
    }
    EXPECT_THROW(open_names(disk.fs, path), os::FileError);
    EXPECT_THROW(open_notes_file(disk.fs, path), os::FileError);
  }
  // The individual and notes openers ask for read_write, and even they must not create the file
  // they fail to find.
  EXPECT_TRUE(std::filesystem::is_empty(disk.dir.path()));
}

}  // namespace
}  // namespace quillet::paf

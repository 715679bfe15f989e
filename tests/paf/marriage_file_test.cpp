// MARR2.DAT: read only, entry m in record m + 1, RINs read unsigned, and an
// entry past the end gives no marriage.
#include "paf/marriage_file.h"

#include <gtest/gtest.h>

#include "os/file_error.h"
#include "paf_test_disk.h"
#include "support/paf_fixture.h"

namespace quillet::paf {
namespace {

// Checks that marriages are found by entry number and that an entry the file does not wholly hold
// comes back as an empty optional, not as a zeroed record. One test sets single bytes in a
// patterned file, another lets PafFixture write the marriages, and both fetch them with
// read_marriage. The husband is bytes 0 and 1 of a record and the wife bytes 2 and 3, low byte
// first. A husband of 0 is still a marriage that is present.
TEST(ReadMarriage, GivesHusbandAndWifeOfEntryMInRecordMPlusOne) {
  Disk disk;
  Bytes file = patterned(4, MarriageRecord::kSize);
  const std::size_t at2 = 2 * MarriageRecord::kSize, at3 = 3 * MarriageRecord::kSize;
  file[at2 + 0] = 0x00;  // entry 2: husband 0x8000, wife 7
  file[at2 + 1] = 0x80;
  file[at2 + 2] = 0x07;
  file[at2 + 3] = 0x00;
  file[at3 + 0] = 0x00;  // entry 3: no husband, wife 0xFFFF
  file[at3 + 1] = 0x00;
  file[at3 + 2] = 0xFF;
  file[at3 + 3] = 0xFF;
  file.resize(file.size() + 27);  // entry 4 is one byte short
  disk.put("MARR2.DAT", file);

  MarriageFile f = open_marriage_file(disk.fs, disk.path("marr2.dat"));
  EXPECT_EQ(disk.fs.modes, std::vector<os::OpenMode>{os::OpenMode::read_only});
  struct Case {
    std::uint16_t entry;
    bool present;
    std::uint16_t husband, wife;
  } cases[] = {{2, true, 32768, 7}, {3, true, 0, 65535}, {4, false, 0, 0}, {0xFFFF, false, 0, 0}};
  for (const auto& c : cases) {
    const auto m = read_marriage(f, c.entry);
    ASSERT_EQ(m.has_value(), c.present) << c.entry;
    // An absent entry has no RINs to compare, and reading through the empty optional would be
    // undefined.
    if (!m) continue;
    EXPECT_EQ(m->husband_rin(), c.husband) << c.entry;
    EXPECT_EQ(m->wife_rin(), c.wife) << c.entry;
  }
  EXPECT_EQ(read_marriage(f, 1)->bytes[4], file[MarriageRecord::kSize + 4]);
}

TEST(ReadMarriage, TheFixturesMarriagesAreFoundFromTheIndividuals) {
  Disk disk;
  testing::PafFixture db;
  db.individual("SMITH", "John").male();
  db.individual("JONES", "Mary").female();
  db.individual("SMITH", "Ann");
  // A marriage without a husband still takes entry 1, so the couple with the child is entry 2.
  db.marriage(0, 2);
  db.marriage(1, 2, {3});
  db.write(disk.dir.str());

  MarriageFile f = open_marriage_file(disk.fs, disk.path("marr2.dat"));
  EXPECT_EQ(read_marriage(f, 1)->husband_rin(), 0);
  EXPECT_EQ(read_marriage(f, 2)->husband_rin(), 1);
  EXPECT_EQ(read_marriage(f, 2)->wife_rin(), 2);
  EXPECT_FALSE(read_marriage(f, 3).has_value());
  // Entry 3 gave no value while the file was open. After the close the same call has to throw, so
  // that a closed file is not mistaken for a missing entry.
  close_marriage_file(f);
  EXPECT_THROW(read_marriage(f, 3), os::FileError);  // closed, not silently reopened
}

TEST(OpenMarriageFile, AMissingFileIsAnOpenFailure) {
  Disk disk;
  try {
    open_marriage_file(disk.fs, disk.path("marr2.dat"));
    ADD_FAILURE() << "opened";
  } catch (const os::FileError& e) {
    EXPECT_EQ(e.op(), os::FileOp::open);
    EXPECT_EQ(e.code(), ENOENT);
  }
}

}  // namespace
}  // namespace quillet::paf

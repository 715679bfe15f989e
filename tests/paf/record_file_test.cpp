// The buffered record file: scans cost few reads, the window stays true to
// the file through this object's own writes and failed writes, and every
// failure of the machine surfaces as FileError.
#include "paf/record_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "os/file_error.h"
#include "paf/individual_file.h"
#include "paf/marriage_file.h"
#include "paf/notes_file.h"
#include "paf_test_disk.h"
#include "support/paf_fixture.h"

namespace quillet::paf {
namespace {

using testing::PafFixture;

// Opens through disk.fs, so faults armed on disk.faulty reach the RecordFile under test. The
// window is given in bytes, not records: 16 with 4-byte records holds four of them.
RecordFile open_records(Disk& disk, const std::string& name, std::size_t size,
                        std::size_t window = RecordFile::kDefaultWindow) {
  return RecordFile(disk.fs.open(disk.dir.file(name), os::OpenMode::read_write), size, window);
}

// Notes how many bytes each read of the file asked for.
class AskLog : public os::File {
 public:
  // The log is kept by reference, so the vector must outlive this file; the test below declares it
  // before the RecordFile for that reason.
  AskLog(std::unique_ptr<os::File> real, std::vector<std::size_t>& asked)
      : real_(std::move(real)), asked_(asked) {}
  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    // Logged before the real read and by the size asked for, so a read cut short by the end of the
    // file still shows its full request.
    asked_.push_back(out.size());
    return real_->read_at(offset, out);
  }
  void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    real_->write_at(offset, bytes);
  }
  std::uint64_t length() override { return real_->length(); }
  void sync() override { real_->sync(); }
  void close() override { real_->close(); }
  const std::string& path() const override { return real_->path(); }

 private:
  std::unique_ptr<os::File> real_;
  std::vector<std::size_t>& asked_;
};

// Leaves the window at its default, so the sizes logged are those a RecordFile chooses when its
// caller says nothing about buffering.
RecordFile logged_records(Disk& disk, const std::string& name, std::size_t size,
                          std::vector<std::size_t>& asked) {
  return RecordFile(
      std::make_unique<AskLog>(disk.fs.open(disk.dir.file(name), os::OpenMode::read_write), asked),
      size);
}

TEST(RecordFile, AScanOfEveryIndividualCostsFewReads) {
  Disk disk;
  PafFixture db;
  for (int i = 0; i < 65535; ++i) db.individual("SMITH", "John");
  db.write(disk.dir.str());

  IndividualFile f = open_individual_file(disk.fs, disk.path("indiv2.dat"));
  // Opening the file is left out of the tally; the read behind individual_count is still in it.
  disk.faulty.reset_counts();
  const auto count = static_cast<std::uint32_t>(individual_count(f));
  ASSERT_EQ(count, 65535u);
  std::uint16_t surname = 0;
  // Record 1 is the header, so individuals fill records 2 to count + 1. The last is 65536, which
  // no longer fits 16 bits, hence the 32-bit counter.
  for (std::uint32_t r = 2; r <= count + 1; ++r) {
    const auto read = read_individual_at(f, r);
    ASSERT_FALSE(read.past_end) << r;
    // Everyone was added with the same name, so the first reference stands as the expected value
    // for the rest of the scan.
    if (r == 2) surname = read.record.surname_ref();
    ASSERT_EQ(read.record.surname_ref(), surname) << r;
  }
  EXPECT_TRUE(read_individual_at(f, count + 2).past_end);
  // At 92 bytes each, 65535 individuals take about 6 MB, so fewer than 500 reads means over 12000
  // bytes a read on average. Reads of one page, 44 records, would need about 1490, so the buffer
  // has to ask for more once a scan is under way.
  EXPECT_LT(disk.faulty.count(os::FileOp::read), 500);
}

// A run reads one record or header for each individual, in a file opened
// afresh: a read that lands anywhere new asks for about a page, not for a
// whole scan's window.
TEST(RecordFile, AReadThatStartsNoScanAsksForAboutAPage) {
  struct Case {
    const char* what;
    std::size_t record_size;
    std::uint32_t first;
    std::size_t records;  // read at once
  } cases[] = {
      {"an individual far into INDIV2.DAT", 92, 30000, 1}, {"the header of NOTES2.DAT", 128, 1, 1},
      {"a block far into NOTES2.DAT", 128, 20001, 2},      {"a marriage", 28, 12345, 1},
      {"a read larger than a page", 128, 500, 40},
  };
  for (const auto& c : cases) {
    Disk disk;
    // The pattern repeats every 251 bytes, and no record size here is a multiple of that, so data
    // taken from a neighbouring record would not match.
    const Bytes content = patterned(40000, c.record_size);
    disk.put("R.DAT", content);
    std::vector<std::size_t> asked;
    RecordFile f = logged_records(disk, "R.DAT", c.record_size, asked);
    Bytes out(c.records * c.record_size);
    EXPECT_EQ(f.read(c.first, out), out.size()) << c.what;
    const auto from = content.begin() + static_cast<std::ptrdiff_t>(f.offset_of(c.first));
    EXPECT_TRUE(std::equal(out.begin(), out.end(), from)) << c.what;
    ASSERT_EQ(asked.size(), 1u) << c.what;
    // Together these bounds allow one read of whole records, at least what was wanted and at most
    // a page. For 92-byte records that is at most 44, or 4048 bytes. The 40 records of 128 bytes
    // exceed a page, so there the request must be exactly 5120.
    EXPECT_GE(asked[0], out.size()) << c.what;
    EXPECT_LE(asked[0], std::max<std::size_t>(4096, out.size())) << c.what;
    EXPECT_EQ(asked[0] % c.record_size, 0u) << c.what;

    // The record after a read smaller than a page comes from the same read.
    if (out.size() >= 4096) continue;
    // Reads the next record into the front of the buffer, whose first contents are already
    // checked. The log must still hold one entry, which shows that the bytes came from the window.
    f.read(c.first + static_cast<std::uint32_t>(c.records), std::span(out).first(c.record_size));
    EXPECT_EQ(asked.size(), 1u) << c.what;
  }
}

TEST(RecordFile, ReadsSeeTheFilesOwnWrites) {
  Disk disk;
  const Bytes before = patterned(10, 4);
  disk.put("R.DAT", before);
  RecordFile f = open_records(disk, "R.DAT", 4, 16);  // a window of four records

  std::array<std::uint8_t, 4> r{};
  f.read(2, r);  // loads records 2 to 5
  const std::array<std::uint8_t, 8> two{9, 9, 9, 9, 8, 8, 8, 8};
  // Covers records 3 and 4, both already in the window, so the two reads that follow would return
  // the old pattern if the write went to the file alone.
  f.write(3, two);
  f.read(3, r);
  EXPECT_EQ(r, (std::array<std::uint8_t, 4>{9, 9, 9, 9}));
  f.read(4, r);
  EXPECT_EQ(r, (std::array<std::uint8_t, 4>{8, 8, 8, 8}));

  // Past the end, then the file grows there.
  EXPECT_EQ(f.read(11, r), 0u);
  const std::array<std::uint8_t, 4> tail{7, 7, 7, 7};
  // The file ends at byte 40 and record 12 starts at byte 44, so this write leaves record 11 as a
  // four-byte gap and brings the length to 48. The earlier finding that record 11 lay past the end
  // must not be remembered.
  f.write(12, tail);
  EXPECT_EQ(f.length(), 48u);
  EXPECT_EQ(f.read(11, r), 4u);  // the gap is part of the file now, as zeros
  EXPECT_EQ(r, (std::array<std::uint8_t, 4>{}));
  EXPECT_EQ(f.read(12, r), 4u);
  EXPECT_EQ(r, tail);
  EXPECT_EQ(f.record_count(), 12);
}

TEST(RecordFile, AFailedWriteLeavesTheWindowTrueToTheFile) {
  Disk disk;
  disk.put("R.DAT", Bytes(40, 1));
  RecordFile f = open_records(disk, "R.DAT", 4, 40);
  std::array<std::uint8_t, 4> r{};
  // The 40-byte window takes in the whole file, so records 2 and 3 are buffered before the write
  // fails.
  f.read(1, r);

  disk.faulty.fail(os::FileOp::write, 1, ENOSPC, 2);  // two bytes reach the file
  const std::array<std::uint8_t, 8> two{5, 5, 5, 5, 5, 5, 5, 5};
  EXPECT_THROW(f.write(2, two), os::FileError);
  f.read(2, r);
  // Record 2 must show the two bytes that landed followed by two old ones. All fives would mean
  // the window took the intended data, and all ones that it ignored the part written.
  EXPECT_EQ(r, (std::array<std::uint8_t, 4>{5, 5, 1, 1}));
  f.read(3, r);
  EXPECT_EQ(r, (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
}

TEST(RecordFile, ReadsLargerThanTheWindowAndPartialRecords) {
  Disk disk;
  const Bytes before = patterned(5, 3);
  disk.put("R.DAT", Bytes(before.begin(), before.end() - 1));  // the last record lacks a byte
  RecordFile f = open_records(disk, "R.DAT", 3, 1);            // the window holds one record
  std::array<std::uint8_t, 15> all{};
  // Five records of 3 bytes less the missing one make 14: the read returns the bytes it found, not
  // whole records, and does not fail on the short last one.
  EXPECT_EQ(f.read(1, all), 14u);
  EXPECT_TRUE(std::equal(all.begin(), all.begin() + 14, before.begin()));
  EXPECT_EQ(all[14], 0);
  // The count is a fraction, 14 / 3 or about 4.67, so a caller can tell that the file ends inside
  // a record.
  EXPECT_NEAR(f.record_count(), 14.0 / 3, 1e-12);
}

TEST(RecordFile, RecordZeroIsRefused) {
  Disk disk;
  disk.put("R.DAT", Bytes(8, 1));
  RecordFile f = open_records(disk, "R.DAT", 4);
  std::array<std::uint8_t, 4> r{};
  // Records are numbered from 1, with record n at (n - 1) times the size, so 0 has no place in the
  // file. Both calls must throw, and the write must leave the bytes alone.
  EXPECT_THROW(f.read(0, r), os::FileError);
  EXPECT_THROW(f.write(0, r), os::FileError);
  EXPECT_EQ(disk.get("R.DAT"), Bytes(8, 1));
}

TEST(FileFailures, EveryFailedOperationSurfacesAsFileError) {
  struct Case {
    const char* what;
    os::FileOp fail;
    std::function<void(Disk&)> run;
  } cases[] = {
      {"finding INDIV2.DAT", os::FileOp::find,
       [](Disk& d) { open_individual_file(d.fs, d.path("indiv2.dat")); }},
      {"opening INDIV2.DAT", os::FileOp::open,
       [](Disk& d) { open_individual_file(d.fs, d.path("indiv2.dat")); }},
      {"opening NAME2.DAT", os::FileOp::open,
       [](Disk& d) { open_found(d.fs, d.path("name2.dat"), os::OpenMode::read_only); }},
      {"opening MARR2.DAT", os::FileOp::open,
       [](Disk& d) { open_marriage_file(d.fs, d.path("marr2.dat")); }},
      {"opening NOTES2.DAT", os::FileOp::open,
       [](Disk& d) { open_notes_file(d.fs, d.path("notes2.dat")); }},
      {"reading the individual count", os::FileOp::read,
       [](Disk& d) {
         // This count comes from reading the file, while individual_count_by_length relies on its
         // length, so the two need separate cases with different operations failing.
         auto f = open_individual_file(d.fs, d.path("indiv2.dat"));
         individual_count(f);
       }},
      {"measuring INDIV2.DAT", os::FileOp::length,
       [](Disk& d) {
         auto f = open_individual_file(d.fs, d.path("indiv2.dat"));
         individual_count_by_length(f);
       }},
      {"reading an individual", os::FileOp::read,
       [](Disk& d) {
         auto f = open_individual_file(d.fs, d.path("indiv2.dat"));
         read_individual(f, 1);
       }},
      {"writing an individual", os::FileOp::write,
       [](Disk& d) {
         auto f = open_individual_file(d.fs, d.path("indiv2.dat"));
         // Record 2 is the first individual, since record 1 is the header.
         write_individual_at(f, 2, IndividualRecord{});
       }},
      {"reading a name", os::FileOp::read,
       [](Disk& d) {
         NameFile f{RecordFile(open_found(d.fs, d.path("name2.dat"), os::OpenMode::read_only),
                               NameRecord::kSize)};
         entry_name(f, 1);
       }},
      {"reading a marriage", os::FileOp::read,
       [](Disk& d) {
         auto f = open_marriage_file(d.fs, d.path("marr2.dat"));
         read_marriage(f, 1);
       }},
      {"closing MARR2.DAT", os::FileOp::close,
       [](Disk& d) {
         auto f = open_marriage_file(d.fs, d.path("marr2.dat"));
         // Closed by an explicit call, because a destructor could not normally pass the failure on
         // as an exception.
         close_marriage_file(f);
       }},
      {"reading a note record", os::FileOp::read,
       [](Disk& d) {
         auto f = open_notes_file(d.fs, d.path("notes2.dat"));
         read_note_record(f, 1);
       }},
      {"writing a note record", os::FileOp::write,
       [](Disk& d) {
         auto f = open_notes_file(d.fs, d.path("notes2.dat"));
         write_note_record(f, 1, NoteRecord{});
       }},
      {"walking a chain", os::FileOp::read,
       [](Disk& d) {
         auto f = open_notes_file(d.fs, d.path("notes2.dat"));
         walk_chain(f, 1);
       }},
      {"writing a block", os::FileOp::write,
       [](Disk& d) {
         auto f = open_notes_file(d.fs, d.path("notes2.dat"));
         write_block(f, 3, NoteBlock{});
       }},
      {"syncing NOTES2.DAT", os::FileOp::sync,
       [](Disk& d) {
         auto f = open_notes_file(d.fs, d.path("notes2.dat"));
         // Nothing has been written before this sync; its failure must be reported all the same.
         f.records.sync();
       }},
  };
  for (const auto& c : cases) {
    Disk disk;
    PafFixture db;
    db.individual("SMITH", "John").notes({"old"});
    db.marriage(1, 0);
    db.write(disk.dir.str());
    // Armed only after the database is on disk, and on a Disk made afresh for this case, so the
    // first operation of the chosen kind within run is the one that fails.
    disk.faulty.fail(c.fail, 1, EIO);
    try {
      c.run(disk);
      // Reached only when run returns without throwing. It records the failure and lets the
      // remaining cases go on.
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const os::FileError& e) {
      // The error must name the operation that failed and keep its errno, so an error raised by
      // some other step does not pass for the expected one.
      EXPECT_EQ(e.op(), c.fail) << c.what;
      EXPECT_EQ(e.code(), EIO) << c.what;
    }
  }
}

}  // namespace
}  // namespace quillet::paf

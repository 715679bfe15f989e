// The note file check: every record from 5 on is cleared behind its end
// marker, and the second half after a first half with an end marker is
// cleared whole. Records 1 to 4 and an incomplete last record are never
// touched, and only records that change are written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/flow_steps.h"
#include "os/file_error.h"
#include "support/screen_session.h"

namespace quillet::flow {
namespace {

using testing::ScreenSession;

constexpr std::size_t kRecord = 128;

// A 128-byte record: `head` followed by `fill` bytes.
std::string rec(std::string_view head, char fill = '\0') {
  std::string r(head);
  r.resize(kRecord, fill);
  return r;
}
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}
const std::string kText = rec("", 'x');  // a record of text, no zero byte

// Records 1 to 4 (header, record 2, block 1) hold what the check must
// never touch: text behind end markers, which a check of them would clear.
std::string first_four() {
  return rec(bytes({0x00, '5', ' ', ' '}), ' ') + rec("AB\0\0\0CD") +
         rec(bytes({0x00, 0x00, 'A', 0, 0, 0, 'B'})) + rec(bytes({'C', 0, 0, 0, 'D'}));
}

struct Case {
  const char* what;
  std::vector<std::string> before;  // records 5 onward
  std::vector<std::string> after;
  std::string tail = {};  // an incomplete record at the end
};

std::string file_of(const std::vector<std::string>& records, const std::string& tail) {
  std::string f = first_four();
  for (const auto& r : records) f += r;
  return f + tail;
}

const Case kCases[] = {
    {"a first half that starts with the end marker clears its second half",
     {rec(bytes({0x07, 0x00, 0, 0, 0, 'A', 'B'}), 'y'), kText},
     {rec(bytes({0x07, 0x00})), rec("")}},
    {"a first half trimmed at character 4",
     {rec(bytes({0x00, 0x00, 'A', 0, 0, 0, 'B'}), 'y'), kText},
     {rec(bytes({0x00, 0x00, 'A'})), rec("")}},
    {"a first half without an end marker leaves its second half to itself",
     {kText, rec(bytes({'A', 0, 0, 0, 'B'}), 'z')},
     {kText, rec("A")}},
    {"a zero link followed by a zero is no end marker at character 1",
     {rec(bytes({0x00, 0x00, 0x00, 'A', 'B', 0x00, 'C', 0x00, 0x00, 'D'}), 'q'), kText},
     {rec(bytes({0x00, 0x00, 0x00, 'A', 'B', 0x00, 'C', 0x00, 0x00, 'D'}), 'q'), kText}},
    {"records without an end marker stay as they are",
     {kText, kText, kText, kText},
     {kText, kText, kText, kText}},
    {"three zeros split over the two halves are an end marker in neither",
     {rec("", 'x').replace(126, 2, bytes({0, 0})), rec(bytes({0x00, 'A', 'B'}), 'w')},
     {rec("", 'x').replace(126, 2, bytes({0, 0})), rec(bytes({0x00, 'A', 'B'}), 'w')}},
    {"clean notes: text, end marker, zeros",
     {rec(bytes({0x00, 0x00, 0x01, 'A', 'B'})), rec("")},
     {rec(bytes({0x00, 0x00, 0x01, 'A', 'B'})), rec("")}},
    {"an end marker at the last characters of a second half",
     {kText, rec("", 'v').replace(125, 3, bytes({0, 0, 0}))},
     {kText, rec("", 'v').replace(125, 3, bytes({0, 0, 0}))}},
    {"only characters 127 and 128 zero: no end marker",
     {kText, rec("", 'v').replace(126, 2, bytes({0, 0}))},
     {kText, rec("", 'v').replace(126, 2, bytes({0, 0}))}},
    {"blocks after a cleared one are checked on their own",
     {rec(bytes({0x04, 0x00, 0, 0, 0}), 'a'), kText, kText,
      rec(bytes({'A', 'B', 0, 0, 0, 'C'}), 'b'), rec(bytes({0, 0, 'A', 0, 0, 0}), 'c'),
      rec("", 'd')},
     {rec(bytes({0x04, 0x00})), rec(""), kText, rec("AB"), rec(bytes({0, 0, 'A'})), rec("")}},
    {"a first half with an end marker as the last whole record",
     {kText, kText, rec(bytes({0x00, 0x00, 'A', 0, 0, 0, 'B'}), 'e')},
     {kText, kText, rec(bytes({0x00, 0x00, 'A'}))}},
    {"an incomplete last record is not touched",
     {rec(bytes({0x00, 0x00, 'A', 0, 0, 0, 'B'}), 'e')},
     {rec(bytes({0x00, 0x00, 'A'}))},
     std::string(50, 'p')},
    {"an incomplete record right after the block's first record",
     {rec(bytes({0x00, 0x00, 'A', 0, 0, 0, 'B'}), 'e'), kText},
     {rec(bytes({0x00, 0x00, 'A'})), rec("")},
     bytes({'Q', 0, 0, 0, 'R'}) + std::string(100, 's')},
};

// A session whose database directory PAF holds `notes` as NOTES2.DAT,
// named in lower case as a copy from another system may be.
void give_notes(ScreenSession& t, const std::string& notes) {
  t.write("PAF/notes2.dat", notes);
  t.state().db.data_dir = "PAF\\";
}

TEST(CheckNotesFile, ClearsBehindEveryEndMarkerByteForByte) {
  for (const auto& c : kCases) {
    ScreenSession t;
    give_notes(t, file_of(c.before, c.tail));
    check_notes_file(t.session);
    EXPECT_EQ(testing::read_file(t.file("PAF/notes2.dat")), file_of(c.after, c.tail)) << c.what;
  }
}

// Each run of consecutive changed records is one write; unchanged records
// are not written.
TEST(CheckNotesFile, WritesOnlyTheRecordsThatChangeARunAtATime) {
  for (const auto& c : kCases) {
    int runs = 0;
    for (std::size_t i = 0; i < c.before.size(); ++i) {
      const bool changed = c.before[i] != c.after[i];
      runs += changed && (i == 0 || c.before[i - 1] == c.after[i - 1]);
    }
    ScreenSession t;
    give_notes(t, file_of(c.before, c.tail));
    check_notes_file(t.session);
    EXPECT_EQ(t.fs.count(os::FileOp::write), runs) << c.what;
  }
}

// With every record to clean, a file of 4,000 records (500 KiB) goes out
// in a few writes of many records, and byte for byte as record by record.
TEST(CheckNotesFile, ALargeFileToCleanIsWrittenInFewWrites) {
  std::vector<std::string> dirty;
  std::vector<std::string> cleaned;
  for (int b = 0; b < 2000; ++b) {
    dirty.push_back(rec(bytes({0x00, 0x00, 0x01, 'A', 0, 0, 0, 'B'}), 'y'));
    dirty.push_back(kText);
    cleaned.push_back(rec(bytes({0x00, 0x00, 0x01, 'A'})));
    cleaned.push_back(rec(""));
  }
  ScreenSession t;
  give_notes(t, file_of(dirty, "tail"));
  check_notes_file(t.session);
  EXPECT_EQ(testing::read_file(t.file("PAF/notes2.dat")), file_of(cleaned, "tail"));
  EXPECT_LE(t.fs.count(os::FileOp::write), 4);
}

TEST(CheckNotesFile, AFileOfFourRecordsOrFewerIsNeitherReadNorWritten) {
  const std::string four = first_four();
  const std::string files[] = {"", four.substr(0, 3 * kRecord + 5), four,
                               four + rec(bytes({0, 0, 'A', 0, 0, 0, 'B'})).substr(0, 127)};
  for (const auto& f : files) {
    ScreenSession t;
    give_notes(t, f);
    check_notes_file(t.session);
    EXPECT_EQ(t.fs.count(os::FileOp::read), 0) << f.size();
    EXPECT_EQ(t.fs.count(os::FileOp::write), 0) << f.size();
    EXPECT_EQ(t.fs.count(os::FileOp::open), 1) << f.size();
    EXPECT_EQ(t.fs.count(os::FileOp::close), 1) << f.size();
    EXPECT_EQ(testing::read_file(t.file("PAF/notes2.dat")), f) << f.size();
  }
}

TEST(CheckNotesFile, ReadsALargeFileInFarFewerReadsThanRecords) {
  std::vector<std::string> clean;
  for (int b = 0; b < 2000; ++b) {
    clean.push_back(rec(bytes({0x00, 0x00, 0x01, 'A', 'B'})));
    clean.push_back(rec(""));
  }
  ScreenSession t;
  give_notes(t, file_of(clean, ""));
  check_notes_file(t.session);
  EXPECT_EQ(t.fs.count(os::FileOp::write), 0);
  EXPECT_LT(t.fs.count(os::FileOp::read), static_cast<int>(clean.size()) / 10);
}

TEST(CheckNotesFile, ShowsItsStandbyLineWhileItWorksAndErasesIt) {
  ScreenSession t;
  give_notes(t, file_of({kText, kText}, ""));
  t.con.place_cursor(10, 1);
  t.con.put_text(std::string(60, '-'));
  check_notes_file(t.session);
  EXPECT_EQ(t.term.shown().row_trimmed(10),
            std::string(13, '-') + "  ***  STANDBY  Checking Note File ****" + std::string(8, '-'));
  // The erase covers 42 cells from column 14.
  EXPECT_EQ(t.row(10), std::string(13, '-') + std::string(42, ' ') + std::string(5, '-'));
  EXPECT_EQ(t.con.row(), 11);
  EXPECT_EQ(t.con.col(), 1);
}

TEST(CheckNotesFile, AMissingNotesFileIsRefusedNotCreated) {
  ScreenSession t;
  t.write("PAF/INDIV2.DAT", std::string(4 * 92, '\0'));
  t.state().db.data_dir = "PAF\\";
  // The trap draws the refusal (see the target choice's tests).
  EXPECT_THROW(check_notes_file(t.session), os::FileError);
  EXPECT_FALSE(std::filesystem::exists(t.file("PAF/NOTES2.DAT")));
  EXPECT_FALSE(std::filesystem::exists(t.file("PAF/notes2.dat")));
}

}  // namespace
}  // namespace quillet::flow

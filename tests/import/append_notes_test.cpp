// The note engine byte for byte: each case is a small database, a text
// file and one individual; the whole of NOTES2.DAT and INDIV2.DAT after
// the append must be the old files with exactly the listed records (and
// the header's last_block field, and the individual's notes pointer)
// changed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "import/engine_fixture.h"

namespace quillet::testing {
namespace {

using state::Step;
using Records = std::map<std::uint32_t, std::string>;

// Runs a table of appends through one fixture and compares both database files whole, so a stray
// write in a record that a case doesn't list also fails. Each case writes its individuals, notes
// and text, queues its keys, then appends; the expected files are the old ones with the case's
// changes laid over them. Records are halves of 128 bytes: block 1 is records 3 and 4, block 2 is
// 5 and 6, and the first block added after last_block 2 is 7 and 8. A first half opens with a
// two-byte link to the next block, low byte first, and records are written short, with zeros
// filling the rest.
struct AppendCase {
  std::string name;
  std::vector<std::uint16_t> refs;  // notes_ref of RIN 1, 2, ...
  std::string field;                // last_block as stored
  Records records;                  // NOTES2.DAT from record 3 on
  std::string text;
  double rin;
  Records changed;                       // records after the append
  std::optional<std::string> new_field;  // last_block after, when rewritten
  std::optional<std::uint16_t> new_ref;  // the individual's new notes_ref
  std::string keys = "";                 // keys for the limit screen
};

// RIN 1 has no notes; RIN 2's notes end in a first half; RIN 3's in a
// second half that holds text. last_block is 2.
const std::vector<std::uint16_t> kRefs = {0, 1, 2};
// Record 5 is exactly full: 2 link bytes, the 01 and 125 characters make 128. RIN 3's line
// therefore runs on into record 6, where 5 more characters and a 00 end it. Record 4 is empty, so
// RIN 2's notes stop in record 3.
const Records kNotes = {
    {3, "00 00 01 'OLD' 00"},
    {4, ""},
    {5, "00 00 01 'A'*125"},
    {6, "'A'*5 00"},
};

std::string lines(int n) {
  std::string t;
  for (int i = 0; i < n; ++i) t += "L\r\n";
  return t;
}

// Builds the stored form of lines(n), three bytes a line: a leading byte, the L and a closing 00.
// The leading byte is 01 for the first line and 00 for one that follows directly, as no empty line
// comes between them.
std::string stream_of_lines(int n) {
  std::string s = bytes_of("01 'L' 00");
  for (int i = 1; i < n; ++i) s += bytes_of("00 'L' 00");
  return s;
}

// In the expected bytes a 00 closes a line and the next byte opens the following one: 00 if it
// follows directly, 01 if an empty line came between. So "AB", an empty line and "CD" give 01 'AB'
// 00 01 'CD' 00. When a block fills up, the rest goes into a new one: 100 A and their 00 leave 27
// bytes of record 6, which take the 01 and 26 of 30 B. The other 4 go to record 7, and the link in
// record 5 becomes 03 00.
std::vector<AppendCase> cases() {
  // The fields are filled by position, so a new one belongs at the end with a default, as keys
  // has. The header is expected to be rewritten when the chain's last block is last_block, even if
  // the number stays the same: "00002" becomes "2" for RIN 3 but stays as it is for RIN 2, whose
  // chain ends in block 1. RIN 1 has no notes and gets a new block even for an empty text, hence
  // new_ref 3 in its cases.
  std::vector<AppendCase> c = {
      {"empty text, no notes", kRefs, "2", kNotes, "", 1, {{7, ""}, {8, ""}}, "3", 3},
      {"empty text, notes end in a first half: junk behind the end marker goes",
       kRefs,
       "2",
       {{3, "00 00 01 'OLD' 00 00 00 'JUNK'"}, {4, ""}, {5, "00 00 01 'A'*125"}, {6, "'A'*5 00"}},
       "",
       2,
       {{3, "00 00 01 'OLD'"}},
       std::nullopt,
       std::nullopt},
      {"empty text, last block is last_block: header rewritten in its written form",
       kRefs,
       "00002",
       {{3, "00 00 01 'OLD' 00"}, {4, ""}, {5, "00 00 01 'A'*125"}, {6, "'A'*5 00 00 00 'JUNK'"}},
       "",
       3,
       {{6, "'A'*5"}},
       "2",
       std::nullopt},
      {"empty text, last block below last_block: header left alone",
       kRefs,
       "00002",
       kNotes,
       "",
       2,
       {},
       std::nullopt,
       std::nullopt},
      {"AB into an individual without notes",
       kRefs,
       "2",
       kNotes,
       "AB",
       1,
       {{7, "00 00 01 'AB' 00"}, {8, ""}},
       "3",
       3},
      {"three lines with an empty one",
       kRefs,
       "2",
       kNotes,
       "AB\r\n\r\nCD\r\n",
       1,
       {{7, "00 00 01 'AB' 00 01 'CD' 00"}, {8, ""}},
       "3",
       3},
      {"two lines",
       kRefs,
       "2",
       kNotes,
       "AB\r\nCD\r\n",
       1,
       {{7, "00 00 01 'AB' 00 00 'CD' 00"}, {8, ""}},
       "3",
       3},
      {"a line of tabs is an empty line",
       kRefs,
       "2",
       kNotes,
       "AB\r\n\t\t\r\nCD",
       1,
       {{7, "00 00 01 'AB' 00 01 'CD' 00"}, {8, ""}},
       "3",
       3},
      {"several empty lines give one marker",
       kRefs,
       "2",
       kNotes,
       "AB\r\n\r\n \x01\r\n\r\nCD",
       1,
       {{7, "00 00 01 'AB' 00 01 ' ' 00 01 'CD' 00"}, {8, ""}},
       "3",
       3},
      {"control and high characters removed, 127 kept",
       kRefs,
       "2",
       kNotes,
       "A\x01\x02"
       "B\x7f\x80\xc8\xff",
       1,
       {{7, "00 00 01 'AB' 7F 00"}, {8, ""}},
       "3",
       3},
      {"300 characters behind 50 pending bytes",
       kRefs,
       "2",
       kNotes,
       std::string(46, 'x') + "\r\n" + std::string(80, 'y') + std::string(220, 'z'),
       1,
       {{7, "04 00 01 'x'*46 00 00 'y'*77"},
        {8, "'y'*3 00 00 'z'*123"},
        {9, "00 00 'z'*97 00"},
        {10, ""}},
       "4",
       3},
      {"resume in a second half with text",
       kRefs,
       "2",
       kNotes,
       "NEW",
       3,
       {{6, "'A'*5 00 01 'NEW' 00"}},
       std::nullopt,
       std::nullopt},
      {"resume in a second half until it is full: block 3 added",
       kRefs,
       "2",
       {{3, "00 00 01 'OLD' 00"}, {4, ""}, {5, "00 00 01 'A'*125"}, {6, "'A'*100 00"}},
       std::string(30, 'B'),
       3,
       {{5, "03 00 01 'A'*125"}, {6, "'A'*100 00 01 'B'*26"}, {7, "00 00 'B'*4 00"}, {8, ""}},
       "3",
       std::nullopt},
      {"resume in an empty second half: first half rewritten from its start",
       kRefs,
       "2",
       kNotes,
       "NEW",
       2,
       {{3, "00 00 01 'OLD' 00 01 'NEW' 00"}},
       std::nullopt,
       std::nullopt},
      {"resume in a block without text: the stripped link keeps its high byte",
       kRefs,
       "2",
       {{3, ""}, {4, ""}, {5, "00 00 01 'A'*125"}, {6, "'A'*5 00"}},
       "AB",
       2,
       {{3, "00 00 00 01 'AB' 00"}},
       std::nullopt,
       std::nullopt},
      {"resume in a block without text whose link to block 65536 is stored as 0",
       kRefs,
       "65535",
       {{3, ""}, {4, ""}, {5, "00 00 01 'A'*125"}, {6, "'A'*5 00"}},
       "AB",
       2,
       {{3, "00 00 00 01 'AB' 00"}},
       std::nullopt,
       std::nullopt},
      {"a full last block and no text: its terminator goes into a new block",
       kRefs,
       "2",
       {{3, "00 00 01 'OLD' 00"}, {4, ""}, {5, "00 00 01 'A'*125"}, {6, "'A'*128"}},
       "",
       3,
       {{5, "03 00 01 'A'*125"}, {7, ""}, {8, ""}},
       "3",
       std::nullopt},
      {"line feeds only: one line stored in pieces of 80",
       kRefs,
       "2",
       kNotes,
       std::string(100, 'a') + "\n" + std::string(100, 'b') + "\n" + std::string(100, 'c') + "\n",
       1,
       {{7, "04 00 01 'a'*80 00 00 'a'*20 'b'*23"},
        {8, "'b'*37 00 00 'b'*40 'c'*49"},
        {9, "00 00 'c'*51 00"},
        {10, ""}},
       "4",
       3},
  };
  // 704 lines fill 9 blocks; a 705th line is not stored.
  Records full = laid_out(3, stream_of_lines(704));
  // 704 lines make 2112 bytes. A block stores 126 + 128 = 254, so eight hold 2032 and the ninth
  // the last 80: blocks 3 to 11, hence "11". No key is queued, since the limit is reached but not
  // passed.
  c.push_back({"704 lines", kRefs, "2", kNotes, lines(704), 1, full, "11", 3});
  c.push_back({"705 lines", kRefs, "2", kNotes, lines(705), 1, full, "11", 3, "x"});
  // With 96 lines too many the result is the same as with one: the stored lines stay and a single
  // key is enough.
  c.push_back({"800 lines", kRefs, "2", kNotes, lines(800), 1, full, "11", 3, "x"});
  return c;
}

// Adds nothing to the fixture; it only gives the suite its own name.
class AppendNotes : public EngineFixture {};

TEST_F(AppendNotes, WritesExactlyTheBytesOfTheStoredStream) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture object, so both files have to be written anew here before each
    // append, or a case would start from the result of the one before.
    individuals(c.refs);
    notes(c.field, c.records);
    text(c.text);
    // Queued ahead because the append itself reads the key when it shows the limit screen.
    ss.type(c.keys);
    // A text cut at the line limit finishes like a whole one; the cut is no failure.
    EXPECT_EQ(append(c.rin), Step::finish_run);
    // Both sides are turned into the notation of the table so that a mismatch can be read against
    // it. With no changed records and no new field, the file must be identical to the old one.
    EXPECT_EQ(hex_notation(notes_file()), hex_notation(notes_with(c.changed, c.new_field)));
    const int rin = static_cast<int>(c.rin);
    // Without a new_ref the whole of INDIV2.DAT must be untouched: notes that are extended keep
    // their first block, so the pointer to it stays.
    EXPECT_EQ(indiv_file(), c.new_ref ? indiv_with_ref(rin, *c.new_ref) : indiv_before);
  }
}

}  // namespace
}  // namespace quillet::testing

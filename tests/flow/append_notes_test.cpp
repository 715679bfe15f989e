// The note engine byte for byte: each case is a small database, a text
// file and one individual; the whole of NOTES2.DAT and INDIV2.DAT after
// the append must be the old files with exactly the listed records (and
// the header's last_block field, and the individual's notes pointer)
// changed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "flow/engine_fixture.h"
#include "support/paf_decoder.h"
#include "text/not_text_file.h"

namespace quillet::testing {
namespace {

using namespace std::string_literals;

using state::Step;
using Records = std::map<std::uint32_t, std::string>;

struct AppendCase {
  std::string name;
  std::vector<std::uint16_t> refs;  // notes_ref of RIN 1, 2, ...
  std::string field;                // last_block as stored
  Records records;                  // NOTES2.DAT from record 3 on
  std::string text;
  notes::Rin rin;
  Records changed;                       // records after the append
  std::optional<std::string> new_field;  // last_block after, when rewritten
  std::optional<std::uint16_t> new_ref;  // the individual's new notes_ref
  std::string keys = "";                 // keys for the limit screen
};

// RIN 1 has no notes; RIN 2's notes end in a first half; RIN 3's in a
// second half that holds text. last_block is 2.
const std::vector<std::uint16_t> kRefs = {0, 1, 2};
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

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string stream_of_lines(int n) {
  std::string s = bytes_of("01 'L' 00");
  for (int i = 1; i < n; ++i) s += bytes_of("00 'L' 00");
  return s;
}

std::vector<AppendCase> cases() {
  std::vector<AppendCase> c = {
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
       "AB\r\n\r\n \x0c\r\n\r\nCD",
       1,
       {{7, "00 00 01 'AB' 00 01 ' ' 00 01 'CD' 00"}, {8, ""}},
       "3",
       3},
      {"a tab to column 8, form feed and end-of-file mark removed, 127 kept; no UTF-8: "
       "Windows-1252, its euro sign dropped",
       kRefs,
       "2",
       kNotes,
       "A\t\x0c\x1a"
       "B\x7f\x80\xc8\xff",
       1,
       {{7, "00 00 01 'A' 20*7 'B' 7F 'Ey' 00"}, {8, ""}},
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
      {"block 1 ends in its first half with stray bytes in its second: cleared, text resumes in "
       "the first",
       kRefs,
       "2",
       {{3, "00 00 01 'OLD' 00 00 00 'Z'"},
        {4, "'STRAY'"},
        {5, "00 00 01 'A'*125"},
        {6, "'A'*5 00"}},
       "NEW",
       2,
       {{3, "00 00 01 'OLD' 00 01 'NEW' 00"}, {4, ""}},
       std::nullopt,
       std::nullopt},
      // A chain of one block without text holds no line that a terminator
      // could end: the new lines start it as they would a new chain.
      {"resume in a block without text: the stripped link keeps its high byte",
       kRefs,
       "2",
       {{3, ""}, {4, ""}, {5, "00 00 01 'A'*125"}, {6, "'A'*5 00"}},
       "AB",
       2,
       {{3, "00 00 01 'AB' 00"}},
       std::nullopt,
       std::nullopt},
      {"resume in a block without text whose link to block 65536 is stored as 0",
       kRefs,
       "65535",
       {{3, ""}, {4, ""}, {5, "00 00 01 'A'*125"}, {6, "'A'*5 00"}},
       "AB",
       2,
       {{3, "00 00 01 'AB' 00"}},
       std::nullopt,
       std::nullopt},
      // A last block without text goes on from the block before it: a line
      // still open there gets its terminator, a line ended there no other.
      {"resume in a block without text after a line left open",
       kRefs,
       "3",
       {{3, "03 00 01 'A'*125"},
        {4, "'A'*128"},
        {5, "00 00 01 'A'*125"},
        {6, "'A'*5 00"},
        {7, ""},
        {8, ""}},
       "AB",
       2,
       {{7, "00 00 00 01 'AB' 00"}},
       std::nullopt,
       std::nullopt},
      {"resume in a block without text after a line ended",
       kRefs,
       "3",
       {{3, "03 00 01 'A'*125"},
        {4, "'A'*127 00"},
        {5, "00 00 01 'A'*125"},
        {6, "'A'*5 00"},
        {7, ""},
        {8, ""}},
       "AB",
       2,
       {{7, "00 00 01 'AB' 00"}},
       std::nullopt,
       std::nullopt},
  };
  c.push_back(
      {"lines ended by line feeds alone", kRefs, "2", kNotes,
       std::string(100, 'a') + "\n" + std::string(100, 'b') + "\n" + std::string(100, 'c') + "\n",
       1, laid_out(3, bytes_of("01 'a'*100 00 00 'b'*100 00 00 'c'*100 00")), "4", 3});
  c.push_back({"lines ended by carriage returns alone, zero bytes around the ends",
               kRefs,
               "2",
               kNotes,
               "AB\0\r\0CD\r\0\0"s,
               1,
               {{7, "00 00 01 'AB' 00 00 'CD' 00"}, {8, ""}},
               "3",
               3});
  // UTF-8 folded to ASCII; other characters dropped.
  const std::pair<const char*, const char*> folds[] = {
      {"H\xc3\xa9l\xc3\xa8ne Gagnon, n\xc3\xa9"
       "e \xc3\xa0 Qu\xc3\xa9"
       "bec",
       "'Helene Gagnon, nee a Quebec'"},
      {"\xc3\x85ngstr\xc3\xb6m \xc3\xa7"
       "a \xc3\xb1 \xc5\x91 \xc4\x8c",
       "'Angstrom ca n o C'"},
      {"\xc3\x9f\xc3\xa6\xc3\x86\xc5\x93\xc5\x92\xc3\xb8\xc3\x98\xc5\x82\xc5\x81",
       "'ssaeAEoeOEoOlL'"},
      {"\xc4\x91\xc4\x90\xc3\xb0\xc3\x90\xc3\xbe\xc3\x9e", "'dDdDthTh'"},
      {"\xe2\x80\x98\xe2\x80\x99\xe2\x80\x9a\xe2\x80\xb2", "27 27 27 27"},
      {"\xe2\x80\x9c\xe2\x80\x9d\xe2\x80\x9e\xe2\x80\xb3", "22 22 22 22"},
      {"\xe2\x80\x93\xe2\x80\x94\xe2\x80\x92\xe2\x88\x92\xe2\x80\xa6", "'----...'"},
      {"a\xc2\xa0"
       "b",
       "'a b'"},
      {"x\xc3\x97\xc3\xb7\xe2\x82\xac\xf0\x9f\x98\x80\xc2\x85y", "'xy'"},
  };
  for (const auto& [typed, stored] : folds) {
    c.push_back({std::string("folds ") + stored,
                 kRefs,
                 "2",
                 kNotes,
                 std::string(typed) + "\n",
                 1,
                 {{7, std::string("00 00 01 ") + stored + " 00"}, {8, ""}},
                 "3",
                 3});
  }
  // The split of a long line counts the folded characters: 130 letters of
  // two bytes each fit whole, 300 of them are cut at the 80th letter.
  c.push_back({"130 folded letters behind 2 pending bytes are one piece", kRefs, "2", kNotes,
               repeat("\xc3\xa9", 130), 1, laid_out(3, bytes_of("01 'e'*130 00")), "3", 3});
  c.push_back({"300 folded letters are cut at 80 letters", kRefs, "2", kNotes,
               repeat("\xc3\xa9", 300), 1,
               laid_out(3, bytes_of("01 'e'*80 00 00 'e'*80 00 00 'e'*140 00")), "4", 3});
  // 704 lines fill 9 blocks; a 705th line is not stored.
  Records full = laid_out(3, stream_of_lines(704));
  c.push_back({"704 lines", kRefs, "2", kNotes, lines(704), 1, full, "11", 3});
  c.push_back({"705 lines", kRefs, "2", kNotes, lines(705), 1, full, "11", 3, "x"});
  c.push_back({"800 lines", kRefs, "2", kNotes, lines(800), 1, full, "11", 3, "x"});
  return c;
}

class AppendNotes : public EngineFixture {};

TEST_F(AppendNotes, WritesExactlyTheBytesOfTheStoredStream) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    EngineRun t;
    t.individuals(c.refs);
    t.notes(c.field, c.records);
    t.text(c.text);
    t.ss.type(c.keys);
    EXPECT_EQ(t.append(c.rin), Step::finish_run);
    EXPECT_EQ(hex_notation(t.notes_file()), hex_notation(t.notes_with(c.changed, c.new_field)));
    const int rin = static_cast<int>(c.rin);
    EXPECT_EQ(t.indiv_file(), c.new_ref ? t.indiv_with_ref(rin, *c.new_ref) : t.indiv_before);
  }
}

TEST_F(AppendNotes, ATextThatHoldsNothingWritesNothing) {
  const std::string texts[] = {"", "\r\n\r\n", std::string(3, '\0'), "\t\t\r\n  \r\n"};
  for (const std::string& text : texts) {
    for (const notes::Rin rin : {1u, 2u, 3u}) {  // no notes; notes ending in either half
      SCOPED_TRACE(hex_notation(text) + " RIN " + std::to_string(rin));
      EngineRun t;
      t.individuals(kRefs);
      t.notes("2", kNotes);
      t.text(text);
      try {
        t.append(rin);
        ADD_FAILURE() << "added";
      } catch (const text::NotTextFile& e) {
        EXPECT_EQ(e.detail(), "holds no text");
      }
      EXPECT_EQ(t.notes_file(), t.notes_before);
      EXPECT_EQ(t.indiv_file(), t.indiv_before);
    }
  }
}

TEST_F(AppendNotes, ARunReadsItsTextOnceAtItsStart) {
  EngineRun t;
  t.individuals({0, 0, 0});
  t.notes("2", kNotes);
  t.text("OLD\r\n");
  EXPECT_EQ(t.append(1, notes::Target::all), Step::carry_over);
  t.text("NEW\r\n");  // replaced while the run goes on
  t.ss.state().current_rin = 2;
  EXPECT_EQ(t.append(2, notes::Target::all), Step::carry_over);
  EXPECT_EQ(notes_of(t.ss.dir.str(), 1), (Lines{"", "OLD"}));
  EXPECT_EQ(notes_of(t.ss.dir.str(), 2), (Lines{"", "OLD"}));
}

}  // namespace
}  // namespace quillet::testing

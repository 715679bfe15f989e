// The fixture builder and the decoder against each other and against the
// PAF layer: notes come back as they were described, stored bytes are those
// the note engine writes, the name tree is ordered, and the consistency
// check names each kind of damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "paf/individual_file.h"
#include "paf/name_text.h"
#include "paf/notes_file.h"
#include "paf_test_disk.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"

namespace quillet::testing {
namespace {

using paf::Bytes;
using paf::Disk;
using paf::NoteBlock;

TEST(Fixture, NotesComeBackAsDescribed) {
  // A block has room for 254 bytes of text: 126 behind the two link bytes of the first half and
  // 128 in the second. A line of 124 letters takes its marker and 124 bytes, 125 in all, so its
  // terminator is byte 126, the last of the first half.
  const Lines cases[] = {
      {"old"},
      {"", "AB"},
      {"A", "", "B", "C"},
      {},                       // a chain of one block without text
      {std::string(300, 'x')},  // one line over two records and two blocks
      {std::string(250, 'a')},  // marker + 250 + terminator: one block exactly
      {std::string(251, 'a')},  // the terminator spills into a new block
      {std::string(122, 'b')},  // the end marker is the first half's last three bytes
      {std::string(123, 'b')},  // only two zeros are left in the first half
      {std::string(124, 'b')},  // the terminator is the first half's last byte
      {std::string(125, 'b')},  // the terminator opens the second half
      {"", std::string(1000, 'z'), "", "end"},
  };
  for (const Lines& lines : cases) {
    Disk disk;
    PafFixture db;
    // RINs follow the order in which individuals are added, so SUBJECT is 2. The neighbours show
    // that its chain, however long, neither disturbs the notes before it nor gives notes to the
    // individual after it, who has none.
    db.individual("BEFORE").notes({"one", "", "two"});
    db.individual("SUBJECT").notes(lines);
    db.individual("NONE");
    db.write(disk.dir.str());
    EXPECT_EQ(notes_of(disk.dir.str(), 2), lines) << lines.size();
    EXPECT_EQ(notes_of(disk.dir.str(), 1), (Lines{"one", "", "two"}));
    EXPECT_EQ(notes_of(disk.dir.str(), 3), Lines{});
    EXPECT_EQ(check_database(disk.dir.str()), std::vector<std::string>{});
  }
}

TEST(Fixture, StoresNotesAsTheEngineWritesThem) {
  Disk disk;
  PafFixture db;
  db.individual("A").notes({"", "AB"});
  db.individual("B").notes({"", "AB", "", "CD"});
  db.individual("C").notes({"", "AB", "CD"});
  const WrittenDatabase w = db.write(disk.dir.str());
  EXPECT_EQ(w.notes_ref, (std::vector<std::uint16_t>{1, 2, 3}));
  EXPECT_EQ(w.last_block, 3u);

  const Bytes notes = disk.get("NOTES2.DAT");
  // Block 0 holds the header, so three chains of one block each make four blocks.
  ASSERT_EQ(notes.size(), 4u * 256);
  // The last block's number is text in the ten bytes after the first, left-aligned and filled up
  // with spaces.
  EXPECT_EQ(std::string(notes.begin() + 1, notes.begin() + 11), "3         ");
  auto block = [&](int b) { return Bytes(notes.begin() + b * 256, notes.begin() + b * 256 + 256); };
  auto expected = [](Bytes text) {
    text.resize(256, 0);
    return text;
  };
  // The first two bytes are the link, 0 for the last block of a chain. The byte before each line's
  // text is its marker: 1 says that an empty line comes before it, 0 that none does. That is the
  // only difference between blocks 2 and 3, in the marker before "CD".
  EXPECT_EQ(block(1), expected({0, 0, 1, 0x41, 0x42, 0}));
  EXPECT_EQ(block(2), expected({0, 0, 1, 0x41, 0x42, 0, 1, 0x43, 0x44, 0}));
  EXPECT_EQ(block(3), expected({0, 0, 1, 0x41, 0x42, 0, 0, 0x43, 0x44, 0}));
}

TEST(Fixture, LongNotesAreLinkedThroughConsecutiveBlocks) {
  Disk disk;
  PafFixture db;
  NoteBlock raw;
  raw.first_half.fill(0x51);
  db.raw_block(2, raw);  // taken: the chain goes around it
  // Marker, 600 letters and terminator are 602 bytes. Two blocks hold 508, so the chain needs a
  // third, and with block 2 taken it runs 1, 3, 4.
  db.individual("A").notes({std::string(600, 'x')});
  const WrittenDatabase w = db.write(disk.dir.str());
  ASSERT_EQ(w.notes_ref[0], 1);

  auto fs = os::make_posix_file_system();
  paf::NotesFile f = paf::open_notes_file(*fs, disk.path("notes2.dat"));
  const paf::ChainWalk walk = paf::walk_chain(f, 1);
  EXPECT_EQ(walk.blocks, (std::vector<std::uint16_t>{1, 3, 4}));
  EXPECT_EQ(walk.damage, paf::ChainDamage::none);
  EXPECT_EQ(paf::parse_last_block(paf::read_note_record(f, 1).record), 4);
}

TEST(Fixture, HeadersCarryTheCountsAndReservedBytesAPattern) {
  Disk disk;
  PafFixture db;
  for (int i = 0; i < 12; ++i) db.individual("X");
  db.individual("Y").notes({"a"});
  db.write(disk.dir.str());

  const Bytes indiv = disk.get("INDIV2.DAT");
  // One header record of 92 bytes comes before the 13 individuals, so the record of RIN n starts
  // at byte n * 92.
  ASSERT_EQ(indiv.size(), 14u * 92);
  EXPECT_EQ(std::string(indiv.begin() + 1, indiv.begin() + 11), "13        ");
  for (std::size_t at : {0u, 11u, 91u}) EXPECT_GE(indiv[at], 0x80) << at;
  for (std::size_t at : {6u, 8u, 15u, 27u, 75u, 80u, 89u}) EXPECT_GE(indiv[92 + at], 0x80) << at;
  const Bytes notes = disk.get("NOTES2.DAT");
  EXPECT_GE(notes[0], 0x80);
  EXPECT_GE(notes[11], 0x80);
  EXPECT_GE(notes[128], 0x80);  // record 2

  auto fs = os::make_posix_file_system();
  paf::IndividualFile f = paf::open_individual_file(*fs, disk.path("indiv2.dat"));
  EXPECT_EQ(paf::individual_count(f), 13);
}

TEST(Fixture, RawHeaderFieldsAndLeftOutFiles) {
  Disk disk;
  PafFixture db;
  db.individual("A");
  // These texts go into the header as given, leading zeros and spaces included, and are only
  // filled up with spaces to the ten bytes of the field.
  db.last_block_text("00012").individual_count_text(" 1234").without("MARR2.DAT");
  db.write(disk.dir.str());
  const Bytes notes = disk.get("NOTES2.DAT");
  EXPECT_EQ(std::string(notes.begin() + 1, notes.begin() + 11), "00012     ");
  const Bytes indiv = disk.get("INDIV2.DAT");
  EXPECT_EQ(std::string(indiv.begin() + 1, indiv.begin() + 11), " 1234     ");
  EXPECT_FALSE(std::filesystem::exists(disk.dir.file("MARR2.DAT")));
}

// Looks a word up from the root as the name search does: the root's key
// is "NAME", every other key its folded, trimmed text.
std::uint16_t search(paf::NameFile& names, const std::string& word) {
  const std::string key = paf::fold_upper(word);
  std::uint16_t entry = 1;
  // Entry 1 is the root and a link of 0 means no child, so reaching 0 means the word is not in the
  // tree.
  while (entry != 0) {
    const paf::NameRecord r = paf::read_name(names, entry).record;
    const std::string here = entry == 1 ? "NAME" : paf::fold_upper(paf::trim_name(r.name_text()));
    if (key == here) return entry;
    // Strings compare byte by byte, and a prefix comes before the longer word: from the root,
    // "NAM" goes left of "NAME" and "NAMES" goes right.
    entry = key < here ? r.left_link() : r.right_link();
  }
  return 0;
}

TEST(Fixture, NamesFormOneTreeOrderedByFoldedText) {
  // The last word has 17 characters, the longest name shown to be stored; one of 18 is refused in
  // UnstorableNotesAreRefused.
  const std::vector<std::string> words = {
      "SMITH", "John",   "Henry",     "jones", "Mary",  "Name",    "Aaron",
      "zed",   "O'Neil", "MacDonald", "Nam",   "NAMES", "{brace}", "ABCDEFGHIJKLMNOPQ"};
  Disk disk;
  PafFixture db;
  for (std::size_t i = 0; i + 1 < words.size(); i += 2) db.individual(words[i], words[i + 1]);
  db.write(disk.dir.str());

  auto fs = os::make_posix_file_system();
  paf::NameFile names{
      paf::RecordFile(paf::open_found(*fs, disk.path("name2.dat"), os::OpenMode::read_only),
                      paf::NameRecord::kSize)};
  paf::IndividualFile indiv = paf::open_individual_file(*fs, disk.path("indiv2.dat"));
  for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
    const std::size_t rin = i / 2 + 1;  // two words, surname and given name, per individual
    const paf::IndividualRecord r = paf::read_individual(indiv, static_cast<double>(rin)).record;
    EXPECT_EQ(search(names, words[i]), r.surname_ref()) << words[i];
    EXPECT_EQ(search(names, words[i + 1]), r.given1_ref()) << words[i + 1];
    // Folding serves only the order of the tree: the entry itself keeps its letters as given, so
    // "O'Neil" does not come back in capitals.
    EXPECT_EQ(paf::entry_name(names, r.surname_ref()), words[i]);
  }
  EXPECT_EQ(search(names, "Name"), 1);  // a word that folds to the root's key is the root
  EXPECT_EQ(search(names, "Nobody"), 0);
}

TEST(Fixture, UnstorableNotesAreRefused) {
  // An empty line exists only as the marker of the line after it, so it cannot be the last line,
  // and two in a row cannot be told from one. A zero byte would end its line early.
  const Lines cases[] = {{"a", ""}, {"a", "", "", "b"}, {std::string("a\0b", 3)}};
  for (const Lines& lines : cases) {
    PafFixture db;
    db.individual("A").notes(lines);
    Disk disk;
    // The description itself is accepted by notes; the refusal comes when the database is written.
    EXPECT_THROW(db.write(disk.dir.str()), std::invalid_argument);
  }
  PafFixture long_name;
  long_name.individual("ABCDEFGHIJKLMNOPQR");
  Disk disk;
  EXPECT_THROW(long_name.write(disk.dir.str()), std::invalid_argument);
}

// Each line is read as marker, text and zero. In the fourth case the second zero after "o" is a
// marker at the end of the stream, and it must not become an empty line.
TEST(DecodeStream, RestoresEmptyLinesFromMarkers) {
  struct Case {
    Bytes stream;
    Lines lines;
  } cases[] = {
      {{1, 'A', 'B', 0, 1, 'C', 'D', 0}, {"", "AB", "", "CD"}},
      {{1, 'A', 'B', 0, 0, 'C', 'D', 0}, {"", "AB", "CD"}},
      {{0, 'o', 'l', 'd'}, {"old"}},  // the stream may end without terminator
      {{0, 'o', 0, 0}, {"o"}},        // a marker with nothing behind it holds no line
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_stream(c.stream), c.lines);
  EXPECT_EQ(decode_stream(encode_lines({"x", "", "y"})), (Lines{"x", "", "y"}));
}

// Lays out one block by hand, so that a test can store chains that notes would not produce. The
// text starts with its own marker and may hold at most 254 bytes; byte 126 is the first to go into
// the second half.
NoteBlock linked(std::uint16_t next, Bytes text) {
  NoteBlock b;
  paf::put_next_block(b.first_half, next);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i < 126) {
      b.first_half[2 + i] = text[i];
    } else {
      b.second_half[i - 126] = text[i];
    }
  }
  return b;
}

// Each case is built to hold a single kind of damage, and the check must report that one problem
// and no other.
TEST(CheckDatabase, NamesEachKindOfDamage) {
  struct Case {
    const char* what;
    std::function<void(PafFixture&)> build;
    std::string problem;  // a piece of the one problem expected
  } cases[] = {
      {"a loop",
       [](PafFixture& db) {
         db.individual("A").notes_ref(1);
         // Both blocks are filled with 254 bytes and no zero, so the text never ends and the walk
         // has to follow the links from 1 to 2 and back.
         db.raw_block(1, linked(2, Bytes(254, 'a')));
         db.raw_block(2, linked(1, Bytes(254, 'b')));
       },
       "loops back to block 1"},
      {"a link past the end",
       [](PafFixture& db) {
         db.individual("A").notes_ref(1);
         db.raw_block(1, linked(9, Bytes(254, 'a')));
       },
       "block 9 lies past the end"},
      {"a block in two chains",
       [](PafFixture& db) {
         db.individual("A").notes({"x"});
         db.individual("B").notes_ref(1);
       },
       "block 1 belongs to RIN 1 and to RIN 2"},
      {"a block above last_block",
       [](PafFixture& db) {
         db.individual("A").notes({"x"});
         db.individual("B").notes({"y"});
         db.last_block(1);
       },
       "block 2 lies above last_block 1"},
      {"bytes behind an end marker",
       [](PafFixture& db) {
         db.individual("A").notes_ref(1);
         // After the marker and "a" come three zeros, the terminator and the end of the text, so
         // the z behind them is a leftover.
         db.raw_block(1, linked(0, {0, 'a', 0, 0, 0, 'z'}));
       },
       "behind the end marker in the first half of block 1"},
      {"a second half behind an end marker in the first",
       [](PafFixture& db) {
         db.individual("A").notes_ref(1);
         Bytes text = {0, 'a', 0};
         text.resize(200, 0);
         // Byte 150 of the text lies in the second half, at 150 - 126 = 24, while the text already
         // ended in the first half.
         text[150] = 'q';
         db.raw_block(1, linked(0, text));
       },
       "second half of block 1 is not zero"},
      {"a chain that goes on after its text",
       [](PafFixture& db) {
         db.individual("A").notes_ref(1);
         Bytes full(254, 'f');
         // The text ends right after "a", yet the link names block 2, which exists and is full, so
         // only the needless link is wrong.
         db.raw_block(1, linked(2, {0, 'a'}));
         db.raw_block(2, linked(0, full));
       },
       "goes on to block 2 after its text ended"},
      {"a missing second half",
       [](PafFixture& db) {
         db.individual("A").notes({"x"});
         db.individual("B").notes_ref(2);
         // The tail adds 128 bytes, just the first half of block 2. Setting last_block to 2 makes
         // the header count that block as used.
         db.notes_tail(Bytes(128, 0));
         db.last_block(2);
       },
       "second half of block 2 lies past the end"},
  };
  for (const auto& c : cases) {
    Disk disk;
    PafFixture db;
    c.build(db);
    db.write(disk.dir.str());
    const auto problems = check_database(disk.dir.str());
    // This has to stop the test on failure, because problems[0] is read next and the list could be
    // empty.
    ASSERT_EQ(problems.size(), 1u) << c.what << ": " << ::testing::PrintToString(problems);
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << c.what << ": " << problems[0];
  }
}

}  // namespace
}  // namespace quillet::testing

// NOTES2.DAT: the header, block numbers and links, the end marker and the
// trims, whole-block writes, and the chain walk with its damage reports.
#include "paf/notes_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>

#include "os/file_error.h"
#include "paf/end_marker.h"
#include "paf_test_disk.h"
#include "support/paf_fixture.h"

namespace quillet::paf {
namespace {

using testing::PafFixture;

// Checks NOTES2.DAT from single records up to whole chains of blocks. A block is two 128-byte
// records; its first two bytes link to the next block, a link of 0 ends the chain, and block 0
// begins with the header. Tests of records work in memory on a nonzero filler, so that the zeros a
// case places stand out. Tests of blocks and chains open a file on a Disk, which also counts the
// reads and writes.
NoteRecord filled(std::uint8_t byte) {
  NoteRecord r;
  r.fill(byte);
  return r;
}

// A record of 0x2A bytes with `bytes` placed from 1-based character `at`.
NoteRecord with_bytes_at(int at, std::initializer_list<std::uint8_t> bytes) {
  NoteRecord r = filled(0x2A);
  // Character 1 is index 0. The bytes must fit: the last one given may not lie beyond character
  // 128.
  std::size_t i = static_cast<std::size_t>(at - 1);
  for (std::uint8_t b : bytes) r[i++] = b;
  return r;
}

// Block b takes records 2b + 1 and 2b + 2, so block 5 takes 11 and 12, and an odd number is a
// first half. Block 65535 starts at record 131071, which is why record numbers need more than 16
// bits.
TEST(BlockRecord, BlockBStartsAtRecord2BPlus1) {
  struct Case {
    std::uint16_t block;
    std::uint32_t record;
  } cases[] = {{0, 1}, {1, 3}, {5, 11}, {9, 19}, {0xFFFF, 131071}};
  for (const auto& c : cases) {
    EXPECT_EQ(block_record(c.block), c.record);
    EXPECT_EQ(record_block(c.record), c.block);
    EXPECT_EQ(record_block(c.record + 1), c.block);
    EXPECT_TRUE(is_first_half(c.record));
    EXPECT_FALSE(is_first_half(c.record + 1));
  }
}

TEST(NextBlock, IsUnsignedLittleEndianAtOffsets0And1) {
  struct Case {
    std::uint8_t low, high;
    std::uint16_t block;
  } cases[] = {{0x09, 0x00, 9},
               {0x00, 0x00, 0},
               {0x40, 0x9C, 40000},
               {0xFF, 0xFF, 65535},
               {0x00, 0x80, 32768}};
  for (const auto& c : cases) {
    const NoteRecord r = with_bytes_at(1, {c.low, c.high});
    EXPECT_EQ(read_next_block(r), c.block);
    // Comparing whole records shows that writing the link leaves the 126 bytes behind it alone.
    NoteRecord w = filled(0x2A);
    put_next_block(w, c.block);
    EXPECT_EQ(w, r) << c.block;
  }
}

// Positions count from 1, and 0 means that no marker was found. With 41 00 00 00 42 placed from
// character 3 the zeros begin at 4, so 4 is returned and characters 4 to 128 become zero, the 42
// at character 7 included.
TEST(TrimAtEndMarker, ZeroesFromTheFirstThreeZerosOn) {
  struct Case {
    const char* what;
    NoteRecord record;
    // The search begins at this character. In a first half the link takes characters 1 and 2, and
    // a link of 0 followed by one zero byte of text would pass for a marker if the search began at
    // 1.
    int start;
    int position;
  } cases[] = {
      {"41 00 00 00 42 at characters 3-7 of a first half", with_bytes_at(3, {0x41, 0, 0, 0, 0x42}),
       3, 4},
      {"41 00 00 00 42 at characters 1-5 of a second half", with_bytes_at(1, {0x41, 0, 0, 0, 0x42}),
       1, 2},
      {"zeros only at characters 127 and 128", with_bytes_at(127, {0, 0}), 1, 0},
      {"a zero link and a zero at character 3, searched from 3", with_bytes_at(1, {0, 0, 0}), 3, 0},
      {"the same searched from 1", with_bytes_at(1, {0, 0, 0}), 1, 1},
      {"three zeros at characters 3-5", with_bytes_at(3, {0, 0, 0}), 3, 3},
      {"two zeros, a byte, three zeros", with_bytes_at(10, {0, 0, 0x41, 0, 0, 0}), 3, 13},
      {"zeros at characters 126-128", with_bytes_at(126, {0, 0, 0}), 1, 126},
      {"all zeros from 3", filled(0), 3, 3},
      {"no zeros", filled(0x2A), 1, 0},
      {"a search that starts where three no longer fit", filled(0), 127, 0},
  };
  for (const auto& c : cases) {
    NoteRecord r = c.record;
    EXPECT_EQ(trim_at_end_marker(r, c.start), c.position) << c.what;
    NoteRecord expected = c.record;
    // Without a marker the record has to come back unchanged.
    if (c.position > 0) {
      std::fill(expected.begin() + (c.position - 1), expected.end(), std::uint8_t{0});
    }
    EXPECT_EQ(r, expected) << c.what;
  }
}

TEST(TrimAtEndMarker, ThreeZerosSplitOverTwoRecordsAreNoEndMarker) {
  // The last two characters of the first half and the first of the second are three zeros in a
  // row, but each half is searched on its own and sees two of them at most.
  NoteBlock block{filled(0x2A), filled(0x2A)};
  block.first_half[126] = 0;
  block.first_half[127] = 0;
  block.second_half[0] = 0;
  NoteBlock trimmed = block;
  EXPECT_EQ(trim_at_end_marker(trimmed.first_half, kFirstHalfTextStart), 0);
  EXPECT_EQ(trim_at_end_marker(trimmed.second_half, kSecondHalfTextStart), 0);
  EXPECT_EQ(trimmed.first_half, block.first_half);
  EXPECT_EQ(trimmed.second_half, block.second_half);
}

// Here the end is an index from 0 within its half, unlike the positions that trim_at_end_marker
// returns, and it is 128 when neither half has a marker. With 0x41 at character 3 and zeros behind
// it the end is 3. A half is stray when something other than zero lies behind the end, so a second
// half of text is stray once the first half has ended the block.
TEST(FindTextEnd, EndsTheBlockInTheFirstHalfThatHoldsAMarker) {
  using In = TextEnd::In;
  const NoteRecord text = filled(0x2A);
  const NoteRecord zero = filled(0);
  struct Case {
    const char* what;
    NoteRecord first, second;
    bool has_second;
    In in;
    std::size_t at;
    bool first_stray, second_stray;
  } cases[] = {
      {"a marker in the first half, zeros behind it and a zero second half",
       with_bytes_at(3, {0x41, 0, 0, 0, 0}), zero, true, In::first_half, 3, true, false},
      {"a marker in the first half and text in the second, which is behind the end",
       with_bytes_at(3, {0x41, 0, 0, 0}), text, true, In::first_half, 3, true, true},
      {"a first half zero from its marker on",
       [] {
         NoteRecord r = filled(0);
         r[2] = 0x41;
         return r;
       }(),
       zero, true, In::first_half, 3, false, false},
      {"the end in the second half, with text behind it", text,
       with_bytes_at(1, {0x41, 0, 0, 0, 0x42}), true, In::second_half, 1, false, true},
      {"no marker in either half", text, text, true, In::neither, 128, false, false},
      {"three zeros split over the halves", with_bytes_at(127, {0, 0}), with_bytes_at(1, {0, 0x41}),
       true, In::neither, 128, false, false},
      {"a second half the file does not hold: behind a first-half end, nothing stray",
       with_bytes_at(3, {0x41, 0, 0, 0}), text, false, In::first_half, 3, true, false},
      {"a second half the file does not hold: no end in it", text, zero, false, In::neither, 128,
       false, false},
  };
  // Taken by value, because the clearing below changes the records in place.
  for (auto c : cases) {
    // A second half that the file does not hold is passed as an empty span. The bytes stay in
    // c.second, so the last check of the loop can see that nothing was written to them.
    const std::span<std::uint8_t> second(c.second.data(), c.has_second ? kNoteRecordSize : 0);
    const TextEnd end = find_text_end(c.first, second);
    EXPECT_EQ(end.in, c.in) << c.what;
    EXPECT_EQ(end.at, c.at) << c.what;
    EXPECT_EQ(end.first_stray, c.first_stray) << c.what;
    EXPECT_EQ(end.second_stray, c.second_stray) << c.what;

    // Clearing leaves nothing stray and keeps everything up to the end.
    const NoteRecord first_before = c.first;
    const NoteRecord second_before = c.second;
    clear_behind_text_end(c.first, second, end);
    const TextEnd after = find_text_end(c.first, second);
    EXPECT_FALSE(after.first_stray || after.second_stray) << c.what;
    EXPECT_EQ(after.in, end.in) << c.what;
    // Unless the end lies in the first half, all 128 bytes of that half belong to the text and
    // must be kept.
    const std::size_t kept_first = end.in == In::first_half ? end.at : kNoteRecordSize;
    EXPECT_TRUE(std::equal(c.first.begin(), c.first.begin() + kept_first, first_before.begin()))
        << c.what;
    // Once the first half ends the text, nothing in the second has to be kept. Otherwise it is
    // kept up to its own end, or whole when there is no marker.
    const std::size_t kept_second = end.in == In::first_half    ? 0
                                    : end.in == In::second_half ? end.at
                                                                : kNoteRecordSize;
    EXPECT_TRUE(std::equal(c.second.begin(), c.second.begin() + kept_second, second_before.begin()))
        << c.what;
    if (!c.has_second) {
      EXPECT_EQ(c.second, second_before) << c.what;
    }
  }
}

TEST(StripTrailingZeros, RemovesZerosFromTheEndOnly) {
  struct Case {
    Bytes in, out;
  } cases[] = {
      {{}, {}}, {{0, 0}, {}}, {{1, 0, 2, 0, 0}, {1, 0, 2}}, {{5}, {5}}, {{0, 5}, {0, 5}},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_trailing_zeros(c.in), c.out);

  // Two zeros are too few for an end marker but are stripped all the same, which leaves 126 bytes.
  const NoteRecord second = with_bytes_at(127, {0, 0});
  EXPECT_EQ(strip_trailing_zeros(second).size(), 126u);
}

// The number takes the ten bytes from offset 1. Reading ignores blanks around the digits and gives
// 0 for a field without digits; writing puts the digits at the left and pads with blanks.
TEST(LastBlock, ParsesAndFormatsCharacters2To11) {
  struct Case {
    std::string field;
    double value;
  } reads[] = {{"00012     ", 12},
               {"          ", 0},
               {"ABCDEFGHIJ", 0},
               {" 123      ", 123},
               {"65535     ", 65535}};
  for (const auto& c : reads) {
    NoteRecord header = filled(0x99);
    std::copy(c.field.begin(), c.field.end(), header.begin() + 1);
    EXPECT_EQ(parse_last_block(header), c.value) << c.field;
  }

  struct Written {
    std::uint32_t n;
    std::string field;
  } writes[] = {{12, "12        "},
                {123, "123       "},
                {0, "0         "},
                {65535, "65535     "},
                {4294967295u, "4294967295"}};
  for (const auto& c : writes) {
    NoteRecord header = filled(0x99);
    put_last_block(header, c.n);
    // The 0x99 around the field must survive, so only those ten bytes may be written. 4294967295
    // fills them to the last.
    NoteRecord expected = filled(0x99);
    std::copy(c.field.begin(), c.field.end(), expected.begin() + 1);
    EXPECT_EQ(header, expected) << c.n;
  }
}

// The header gives a real number, so it is tested before it is used as a block: a fraction or a
// negative value gives no result. 1e300 is more than 64 bits can hold, and converting it directly
// would be undefined; it is held at 2^40, and adding 1 gives 1099511627777.
TEST(NextFreeBlock, IsLastBlockPlusOneForAWholeNumber) {
  struct Case {
    double last_block;
    std::optional<std::uint64_t> next;
  } cases[] = {{0, 1},
               {12, 13},
               {65534, 65535},
               {65535, 65536},  // above any block number: nothing can be allocated
               {1e9, 1000000001},
               {1e300, 1099511627777},  // held far above any block
               {12.5, std::nullopt},
               {-1, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(next_free_block(c.last_block), c.next) << c.last_block;
}

TEST(WriteBlock, BothHalvesGoOutInOneWrite) {
  Disk disk;
  disk.put("NOTES2.DAT", patterned(4, kNoteRecordSize));
  NotesFile f = open_notes_file(disk.fs, disk.path("notes2.dat"));

  const NoteBlock block{filled(0x11), filled(0x22)};
  // Counting starts afresh here, so that only the writes made below are counted.
  disk.faulty.reset_counts();
  write_block(f, 3, block);  // beyond the end: the file grows to 4 blocks
  EXPECT_EQ(disk.faulty.count(os::FileOp::write), 1);

  const NoteBlock run[] = {{filled(0x33), filled(0x44)}, {filled(0x55), filled(0x66)}};
  // Blocks 5 and 6 lie side by side, so one write can carry both and the count goes from 1 to 2.
  // Block 4 is left out to make a gap.
  write_blocks(f, 5, run);
  EXPECT_EQ(disk.faulty.count(os::FileOp::write), 2);

  const BlockRead three = read_block(f, 3);
  EXPECT_FALSE(three.second_past_end);
  EXPECT_EQ(three.block.first_half, block.first_half);
  EXPECT_EQ(three.block.second_half, block.second_half);
  EXPECT_EQ(read_block(f, 6).block.second_half, filled(0x66));
  EXPECT_EQ(read_block(f, 4).block.first_half, filled(0));  // the gap reads as zeros
  // Blocks 0 to 6 make seven, so the file ends exactly behind the run.
  EXPECT_EQ(f.records.length(), 7u * kNoteBlockSize);
  f.records.close();
  EXPECT_EQ(disk.get("NOTES2.DAT").size(), 7u * kNoteBlockSize);
}

// Block 2 starts at byte 512 and its second half at 640. The half is reported as soon as any of
// its bytes is missing: at length 712 it has 72 of its 128 bytes, which are still returned, but
// the flag is set.
TEST(ReadBlock, ReportsASecondHalfThatLiesPastTheEnd) {
  struct Case {
    std::size_t length;
    bool second_past;
  } cases[] = {{3 * 256, false},
               {2 * 256 + 200, true},
               {2 * 256 + 128, true},
               {2 * 256 + 100, true},
               {2 * 256, true}};
  for (const auto& c : cases) {
    Disk disk;
    Bytes file = patterned(6, kNoteRecordSize);
    file.resize(c.length);
    disk.put("NOTES2.DAT", file);
    NotesFile f = open_notes_file(disk.fs, disk.path("notes2.dat"));
    const BlockRead r = read_block(f, 2);
    EXPECT_EQ(r.second_past_end, c.second_past) << c.length;
    for (std::size_t i = 0; i < kNoteBlockSize; ++i) {
      // Missing bytes read as zeros in the first half as well: at length 612 that half has 100
      // bytes, and indexes 100 to 127 are 0.
      const std::uint8_t expected = 512 + i < c.length ? file[512 + i] : 0;
      const std::uint8_t got = i < 128 ? r.block.first_half[i] : r.block.second_half[i - 128];
      ASSERT_EQ(got, expected) << c.length << " " << i;
    }
  }
}

// A database whose individual 1 starts its chain at block `first`, built
// from raw blocks given as (block, next_block) links.
struct Chain {
  const char* what;
  std::uint16_t first;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> links;
  std::size_t trailing_bytes;  // appended after the last block
  // The blocks the walk should visit, in chain order; the link that breaks the chain adds none.
  std::vector<std::uint16_t> blocks;
  ChainDamage damage;
  // The number that stopped the walk: the block met a second time, or the one the file does not
  // hold. It is 0 for a sound chain.
  std::uint16_t bad_link;
};

// A chain of `length` blocks from block 2 on, its last block linked to
// `last_next`.
Chain long_chain(const char* what, std::uint16_t length, std::uint16_t last_next,
                 ChainDamage damage) {
  // Damage can only come from the last link here, so bad_link is last_next whenever damage is
  // expected.
  Chain c{what, 2, {}, 0, {}, damage, damage == ChainDamage::none ? std::uint16_t{0} : last_next};
  for (std::uint16_t b = 2; b < 2 + length; ++b) {
    // The chain runs from block 2 to block length + 1. With length 80 that is 2 to 81, so the 40th
    // block is 41.
    c.links.emplace_back(b, b + 1 == 2 + length ? last_next : b + 1);
    c.blocks.push_back(b);
  }
  return c;
}

TEST(WalkChain, FollowsTheLinksAndReportsDamage) {
  // A loop is reported at the first block met again: 5, 9, 5 visits 5 and 9 and names 5. A block
  // counts as held by the file when its first half is whole, because the link is in that half.
  std::vector<Chain> cases = {
      {"a sound chain", 5, {{5, 9}, {9, 2}, {2, 0}}, 0, {5, 9, 2}, ChainDamage::none, 0},
      {"one block", 3, {{3, 0}}, 0, {3}, ChainDamage::none, 0},
      {"no notes", 0, {{3, 0}}, 0, {}, ChainDamage::none, 0},
      {"a loop", 5, {{5, 9}, {9, 5}}, 0, {5, 9}, ChainDamage::loop, 5},
      {"a block linked to itself", 4, {{4, 4}}, 0, {4}, ChainDamage::loop, 4},
      {"a link past the end", 5, {{5, 200}}, 0, {5}, ChainDamage::past_end, 200},
      {"a first block past the end", 300, {{5, 0}}, 0, {}, ChainDamage::past_end, 300},
      {"a link into a partial first half", 5, {{5, 6}}, 100, {5}, ChainDamage::past_end, 6},
      {"a link into a block whose second half is missing",
       5,
       {{5, 6}},
       128,
       {5, 6},
       ChainDamage::none,
       0},
      // Long chains: a loop is found before and after the walk has many
      // blocks behind it.
      long_chain("a long sound chain", 80, 0, ChainDamage::none),
      long_chain("a long chain back to its first block", 80, 2, ChainDamage::loop),
      long_chain("a long chain back to its 40th block", 80, 41, ChainDamage::loop),
      long_chain("a chain of 31 back to its last block", 31, 32, ChainDamage::loop),
      long_chain("a chain of 32 back to its last block", 32, 33, ChainDamage::loop),
      long_chain("a chain of 33 back to its 32nd block", 33, 33, ChainDamage::loop),
  };
  for (const auto& c : cases) {
    Disk disk;
    PafFixture db;
    db.individual("A").notes_ref(c.first);
    for (const auto& [block, next] : c.links) {
      NoteBlock b{filled(0x41), filled(0x42)};
      put_next_block(b.first_half, next);
      db.raw_block(block, b);
    }
    // These bytes follow block 5. With 100 of them the first half of block 6 is cut, so the link
    // to it is past the end. With 128 zeros that half is whole and its link is 0, so the chain
    // ends soundly in block 6.
    if (c.trailing_bytes > 0) db.notes_tail(Bytes(c.trailing_bytes, 0));
    db.write(disk.dir.str());

    NotesFile f = open_notes_file(disk.fs, disk.path("notes2.dat"));
    const ChainWalk walk = walk_chain(f, c.first);
    EXPECT_EQ(walk.blocks, c.blocks) << c.what;
    EXPECT_EQ(walk.damage, c.damage) << c.what;
    EXPECT_EQ(walk.bad_link, c.bad_link) << c.what;
  }
}

TEST(WalkChain, EveryTruncationOfASoundChainIsWalkedOrReportedCut) {
  Disk source;
  PafFixture db;
  db.individual("A").notes({"first", std::string(300, 'x'), "", "last"});
  const auto written = db.write(source.dir.str());
  const Bytes whole = source.get("NOTES2.DAT");
  // Block 0 with the header, then two blocks of text, 1 and 2.
  ASSERT_EQ(written.block_count, 3u);

  for (std::size_t length = 0; length <= whole.size(); ++length) {
    Disk disk;
    disk.put("NOTES2.DAT",
             Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
    NotesFile f = open_notes_file(disk.fs, disk.path("notes2.dat"));
    const ChainWalk walk = walk_chain(f, 1);
    // The first halves of blocks 1 and 2 end at bytes 384 and 640, so the sum gives 0 at length
    // 383, 1 at 384 and 2 at 640. Lengths below 256 are kept apart because the unsigned
    // subtraction would wrap.
    const std::size_t whole_first_halves = length < 256 ? 0 : (length - 256 + 128) / 256;
    const std::size_t sound = std::min<std::size_t>(2, whole_first_halves);
    EXPECT_EQ(walk.blocks.size(), sound) << length;
    EXPECT_EQ(walk.damage, sound == 2 ? ChainDamage::none : ChainDamage::past_end) << length;
    // The header record can be read at any of these lengths, even from an empty file.
    EXPECT_NO_THROW(read_note_record(f, 1));
  }
}

TEST(WalkChain, AScanOfAFullFileCostsFewReads) {
  // 65,534 lines that each fill one block: a chain from block 1 to 65,534.
  Disk disk;
  PafFixture db;
  // A marker, 252 characters and a terminator make 254 bytes, which is the room a block has beside
  // its link.
  db.individual("A").notes(testing::Lines(65534, std::string(252, 'n')));
  db.write(disk.dir.str());

  NotesFile f = open_notes_file(disk.fs, disk.path("notes2.dat"));
  disk.faulty.reset_counts();
  const ChainWalk walk = walk_chain(f, 1);
  EXPECT_EQ(walk.damage, ChainDamage::none);
  ASSERT_EQ(walk.blocks.size(), 65534u);
  EXPECT_EQ(walk.blocks.back(), 65534);
  // Fewer than 1000 reads for 65,534 blocks means more than 65 blocks a read on average, so the
  // walk has to fetch the file in larger pieces and not block by block.
  EXPECT_LT(disk.faulty.count(os::FileOp::read), 1000);
}

}  // namespace
}  // namespace quillet::paf

// The notes survey over a table of databases, sound and damaged: which
// database faults and which individuals' faults it finds, the blocks each
// chain uses, the counts it gives, and the refusal message.
#include "paf/notes_survey.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "paf_test_disk.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::paf {
namespace {

using testing::PafFixture;

// Runs survey_notes over small databases and checks what it reports. PafFixture writes the files,
// with blocks linked by hand where a chain is to be damaged or shared, and survey then opens both
// files and returns the result. A fault of the database as a whole is kept apart from the
// findings, which refuse single individuals and leave the others alone. Whether a block exists is
// judged by the length of NOTES2.DAT, not by the last block its header names.
NoteBlock linked(std::uint16_t next, const Bytes& text) {
  NoteBlock b;
  put_next_block(b.first_half, next);
  // The first half has room for 126 bytes behind its link and the second for 128, so text may be
  // 254 bytes at most. Index 125 goes to first_half[127] and index 126 to second_half[0].
  for (std::size_t i = 0; i < text.size(); ++i) {
    (i < 126 ? b.first_half[2 + i] : b.second_half[i - 126]) = text[i];
  }
  return b;
}

// Opens the files as they stand on the disk, so a test must have finished writing, cutting or
// growing them before this call.
NotesSurvey survey(Disk& disk) {
  IndividualFile indiv = open_individual_file(disk.fs, disk.path("INDIV2.DAT"));
  NotesFile notes = open_notes_file(disk.fs, disk.path("NOTES2.DAT"));
  return survey_notes(indiv, notes);
}

struct Finding {
  std::uint32_t rin;
  ChainFault fault;
  // Where two chains meet, where a loop closes, or the number of the block that the file does not
  // hold.
  std::uint16_t block;
  // The RIN of the other chain when a block is shared, and 0 for the other faults.
  std::uint32_t other;
  bool operator==(const Finding&) const = default;
};

// Keeps the order of the survey, so the tables below also check that findings come by RIN.
std::vector<Finding> findings(const NotesSurvey& s) {
  std::vector<Finding> out;
  for (const auto& f : s.findings) out.push_back({f.rin, f.fault, f.block, f.other_rin});
  return out;
}

TEST(NotesSurvey, FindsEachFaultOfADatabaseOrOfItsChains) {
  using F = ChainFault;
  struct Case {
    const char* what;
    std::function<void(PafFixture&)> build;
    DatabaseFault fault;
    std::vector<Finding> found;
    std::vector<std::uint32_t> refused;
  } cases[] = {
      {"sound: chains of one and of three blocks, one individual without notes",
       [](PafFixture& db) {
         db.individual("A").notes({"x"});
         db.individual("B");
         // With marker and terminator the line takes 602 bytes, more than the 508 that two blocks
         // hold.
         db.individual("C").notes({std::string(600, 'c')});
       },
       DatabaseFault::none,
       {},
       {}},
      {"a header that understates",
       [](PafFixture& db) {
         db.individual("A").notes({std::string(300, 'a')});
         db.individual("B").notes({"b"});
         // A takes blocks 1 and 2 and B takes block 3, so a header of 2 is one too low.
         db.last_block(2);
       },
       DatabaseFault::header_understates,
       {},
       {}},
      {"a pointer past the end above last_block refuses only its individual",
       [](PafFixture& db) {
         db.individual("A").notes({"a"});
         // 40000 is above the header's number as well, but the file does not hold that block, so
         // the pointer is at fault and not the header.
         db.individual("B").notes_ref(40000);
       },
       DatabaseFault::none,
       {{2, F::pointer_past_end, 40000, 0}},
       {2}},
      {"a link past the end above last_block refuses only its individual",
       [](PafFixture& db) {
         db.individual("A").notes_ref(1);
         db.individual("B").notes({"b"});
         db.raw_block(1, linked(30, Bytes(254, 'a')));
         db.last_block(2);
       },
       DatabaseFault::none,
       {{1, F::link_past_end, 30, 0}},
       {1}},
      {"a pointer to a block the file holds above last_block",
       [](PafFixture& db) {
         db.individual("A").notes({"a"});
         db.individual("B").notes_ref(3);
         // Here the file does hold block 3, so the header is at fault and B is not refused.
         db.raw_block(3, linked(0, {0, 'b'}));
         db.last_block(1);
       },
       DatabaseFault::header_understates,
       {},
       {}},
      {"a header of garbage",
       [](PafFixture& db) {
         db.individual("A").notes({"a"});
         db.last_block_text("abc!!     ");
       },
       DatabaseFault::header_not_whole,
       {},
       {}},
      {"a header with a fraction",
       [](PafFixture& db) {
         db.individual("A").notes({"a"});
         db.last_block_text("1.5       ");
       },
       DatabaseFault::header_not_whole,
       {},
       {}},
      {"a blank header without notes reads as 0",
       [](PafFixture& db) {
         db.individual("A");
         // Ten blanks are taken as 0 and so as a whole number, unlike the text and the fraction
         // above.
         db.last_block_text("          ");
       },
       DatabaseFault::none,
       {},
       {}},
      {"a chain of another individual leads into RIN 1's",
       [](PafFixture& db) {
         db.individual("A").notes_ref(1);
         db.individual("B").notes({"b"});
         // C goes from 5 to 2 and A from 1 to 2. They meet in block 2, so both are refused and
         // each finding names the other; B has a block of its own and is left alone.
         db.individual("C").notes_ref(5);
         db.raw_block(1, linked(2, Bytes(254, 'a')));
         db.raw_block(2, linked(0, {0, 'a'}));
         db.raw_block(5, linked(2, Bytes(254, 'c')));
       },
       DatabaseFault::none,
       {{1, F::shared, 2, 3}, {3, F::shared, 2, 1}},
       {1, 3}},
      {"two pointers into one chain",
       [](PafFixture& db) {
         db.individual("A").notes({std::string(600, 'a')});
         db.individual("B").notes({"b"});
         // A holds blocks 1 to 3, which C enters at 2 and D at 3. C runs on into block 3 too but
         // is reported once, where it first meets A, and D is set against A, not against C.
         db.individual("C").notes_ref(2);
         db.individual("D").notes_ref(3);
       },
       DatabaseFault::none,
       {{1, F::shared, 2, 3}, {1, F::shared, 3, 4}, {3, F::shared, 2, 1}, {4, F::shared, 3, 1}},
       {1, 3, 4}},
      {"a loop and a link past the end under a generous header",
       [](PafFixture& db) {
         db.individual("A").notes_ref(1);
         db.individual("B").notes_ref(3);
         db.raw_block(1, linked(2, Bytes(254, 'a')));
         db.raw_block(2, linked(1, Bytes(254, 'b')));
         db.raw_block(3, linked(9, Bytes(254, 'c')));
         // The header allows for block 9, but the file ends before it, so the link still counts as
         // past the end.
         db.last_block(20);
       },
       DatabaseFault::none,
       {{1, F::loop, 1, 0}, {2, F::link_past_end, 9, 0}},
       {1, 2}},
      {"a pointer past the end under a generous header",
       [](PafFixture& db) {
         db.individual("A").notes({"a"});
         db.individual("B").notes_ref(7);
         db.last_block(7);
       },
       DatabaseFault::none,
       {{2, F::pointer_past_end, 7, 0}},
       {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Disk disk;
    PafFixture db;
    c.build(db);
    db.write(disk.dir.str());
    const NotesSurvey s = survey(disk);
    EXPECT_EQ(s.database_fault(), c.fault);
    EXPECT_EQ(findings(s), c.found);
    EXPECT_EQ(s.refused, c.refused);
    // The lookup has to agree with the list for the RINs that are not refused as well.
    for (std::uint32_t rin = 1; rin <= s.individuals; ++rin) {
      const bool refused = std::find(c.refused.begin(), c.refused.end(), rin) != c.refused.end();
      EXPECT_EQ(s.is_refused(rin), refused) << "RIN " << rin;
    }
  }
}

TEST(NotesSurvey, RecordsTheBlocksOfEachChainAndCountsWhatTheCheckWouldClear) {
  Disk disk;
  PafFixture db;
  db.individual("A").notes({std::string(300, 'a')});  // blocks 1 and 2
  db.individual("B");
  db.individual("C").notes_ref(5);
  // Block 5: an end marker in its first half with text behind it, and a
  // second half that is not zero. Blocks 3 and 4 are reached by nobody.
  Bytes stray = {0, 'c', 0, 0, 0, 'z'};
  // The link of 0 and the first byte of text are three zeros together, so the end has to be looked
  // for behind the link. It then falls on the three zeros after the c.
  stray.resize(200, 0);
  // Text index 190 is second_half[64].
  stray[190] = 'q';
  db.raw_block(5, linked(0, stray));
  db.raw_block(3, linked(0, {}));
  // One more than the last block in the file, so block 6 is counted as unreached although it is
  // not stored.
  db.last_block(6);
  db.write(disk.dir.str());

  const NotesSurvey s = survey(disk);
  EXPECT_EQ(s.database_fault(), DatabaseFault::none);
  EXPECT_EQ(s.individuals, 3u);
  EXPECT_EQ(s.with_notes, 2u);
  // owner is indexed by block and holds the RIN whose chain uses it, or 0 if none does.
  EXPECT_EQ(s.owner[1], 1u);
  EXPECT_EQ(s.owner[2], 1u);
  EXPECT_EQ(s.owner[3], 0u);
  EXPECT_EQ(s.owner[5], 3u);
  EXPECT_EQ(s.blocks_in_use, 3u);
  EXPECT_EQ(s.blocks_unreached, 3u);  // 3, 4 and 6
  // Both are in block 5: the z makes its first half stray and the q its second.
  EXPECT_EQ(s.stray_records, 2u);
  EXPECT_EQ(s.highest_named, 5u);
  // Blocks 0 to 5, the one with the header included.
  EXPECT_EQ(s.whole_blocks, 6u);
  EXPECT_TRUE(s.refused.empty());
}

TEST(NotesSurvey, SaysWhetherTheNoteCheckWouldChangeAnyRecord) {
  // Text behind an end marker, and a second half that is not zero behind
  // a first half that ends the text: what the check clears in any block.
  Bytes behind_marker = {0, 'c', 0, 0, 0, 'z'};
  // The first half is left with nothing but zeros as text, so the text ends there and the q is the
  // one byte behind it that is set.
  Bytes second_half_set(200, 0);
  second_half_set[190] = 'q';
  struct Case {
    const char* what;
    std::function<void(PafFixture&)> build;
    std::uint64_t grow_to;  // NOTES2.DAT cut or grown (zeros) to this length, if not 0
    bool clean;
  } cases[] = {
      {"sound chains only",
       [](PafFixture& db) {
         db.individual("A").notes({std::string(300, 'a'), "b"});
       },
       0, true},
      {"text behind the end marker of a block in no chain",
       [&](PafFixture& db) {
         db.individual("A").notes({"a"});
         db.raw_block(3, linked(0, behind_marker)).last_block(3);
       },
       0, false},
      {"a second half that is not zero behind an end marker, in no chain",
       [&](PafFixture& db) {
         db.individual("A").notes({"a"});
         db.raw_block(2, linked(0, second_half_set)).last_block(2);
       },
       0, false},
      {"a second half not zero behind an end marker, cut short by the file's end",
       [&](PafFixture& db) {
         db.individual("A").notes({"a"});
         // The file is cut at byte 740, which leaves 100 bytes of the second half that starts at
         // 640. The q at byte 704 is still there, but the record is not whole and does not count.
         db.raw_block(2, linked(0, second_half_set)).last_block(2);
       },
       2 * 256 + 128 + 100, true},
      {"text behind an end marker in block 1, which the check does not read",
       [&](PafFixture& db) {
         db.individual("A");
         db.raw_block(1, linked(0, behind_marker)).last_block(1);
       },
       0, true},
      {"a file that reaches past block 65,535, beyond what the survey reads",
       [](PafFixture& db) { db.individual("A").notes({"a"}); }, 65536 * 256 + 128, false},
  };
  for (const auto& c : cases) {
    Disk disk;
    PafFixture db;
    c.build(db);
    db.write(disk.dir.str());
    // The length is changed after the fixture has written its blocks, and bytes added this way are
    // zeros.
    if (c.grow_to > 0) std::filesystem::resize_file(disk.dir.file("NOTES2.DAT"), c.grow_to);
    const NotesSurvey s = survey(disk);
    // The file past block 65,535 is also refused whole.
    EXPECT_EQ(s.database_fault(),
              c.grow_to > 65536 * 256 ? DatabaseFault::notes_too_long : DatabaseFault::none)
        << c.what;
    EXPECT_EQ(s.notes_clean, c.clean) << c.what;
  }
}

TEST(NotesSurvey, RefusalMessagesSayWhatIsWrong) {
  struct Case {
    std::function<void(Disk&)> build;
    std::string text;
  } cases[] = {
      {[](Disk& disk) {
         PafFixture db;
         // Each note fits one block, so these take blocks 1 to 4 and already pass the header's 2.
         // The message names the highest block in use, which is B's 41.
         for (int i = 0; i < 4; ++i) db.individual("A").notes({std::string(200, 'a')});
         db.individual("B").notes_ref(41);
         db.raw_block(41, linked(0, {0, 'b'}));
         db.last_block(2);
         db.write(disk.dir.str());
       },
       "NOTES2.DAT is damaged: blocks up to 41 are in use but its header says 2; nothing was "
       "added."},
      {[](Disk& disk) {
         PafFixture db;
         db.individual("A").notes({"a"});
         db.last_block_text("abc!!");
         db.write(disk.dir.str());
       },
       "NOTES2.DAT is damaged: its header holds no block number; nothing was added."},
      {[](Disk& disk) {
         PafFixture db;
         db.individual("A").notes({"a"});
         db.individual("B").notes({"b"});
         db.individual("C");
         db.write(disk.dir.str());
         // Only the notes file is emptied. INDIV2.DAT keeps the pointers of A and B, and C has
         // none, hence the 2 in the message.
         disk.put("NOTES2.DAT", {});
       },
       "NOTES2.DAT is damaged: it is empty but 2 individuals have notes; nothing was added."},
      {[](Disk& disk) {
         PafFixture db;
         db.individual("A").notes({"a"});
         db.write(disk.dir.str());
         // 100 bytes are less than the 128 of the header record. With one individual the message
         // has to use the singular.
         disk.put("NOTES2.DAT", Bytes(100, ' '));
       },
       "NOTES2.DAT is damaged: it is 100 bytes, too short for its header, but 1 individual has "
       "notes; nothing was added."},
      {[](Disk& disk) {
         PafFixture db;
         db.individual("A").notes({"a"});
         db.write(disk.dir.str());
         // 65537 whole records less the header are 65536 individuals. The 91 bytes behind them are
         // one short of a record and are not counted.
         std::filesystem::resize_file(disk.dir.file("INDIV2.DAT"), 65537 * 92 + 91);
       },
       "INDIV2.DAT is damaged: it holds 65536 individual records, more than the 65535 that RINs "
       "can number; nothing was added."},
      {[](Disk& disk) {
         PafFixture db;
         db.individual("A");
         db.write(disk.dir.str());
         std::filesystem::resize_file(disk.dir.file("INDIV2.DAT"), 50);
       },
       "INDIV2.DAT is damaged: it is 50 bytes, not even its header record, so the database holds "
       "no individuals; nothing was added."},
  };
  for (const auto& c : cases) {
    Disk disk;
    c.build(disk);
    const NotesSurvey s = survey(disk);
    // The text is asked for only once a fault is certain; a survey without one ends the test here.
    ASSERT_NE(s.database_fault(), DatabaseFault::none) << c.text;
    EXPECT_EQ(database_fault_text(s), c.text);
  }
}

// Being empty is no fault in itself: the same empty file is refused above because two individuals
// point into it.
TEST(NotesSurvey, AnEmptyNotesFileWithoutPointersIsSound) {
  Disk disk;
  PafFixture db;
  db.individual("A");
  db.write(disk.dir.str());
  disk.put("NOTES2.DAT", {});
  const NotesSurvey s = survey(disk);
  EXPECT_FALSE(s.header_present);
  EXPECT_EQ(s.database_fault(), DatabaseFault::none);
}

}  // namespace
}  // namespace quillet::paf

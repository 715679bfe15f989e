// The plan that takes one run's lines out of a chain, on chains laid out
// by the fixture: the run's turns found together after the notes before
// them, the lines after them kept, the block where they began checked as
// it was before the run, and what cannot be taken out refused; each plan
// committed and read back.
#include "notes/lines_removal.h"

#include <gtest/gtest.h>

#include "notes/note_commit.h"
#include "notes/run_files.h"
#include "paf/individual_file.h"
#include "paf/notes_file.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

using Outcome = notes::Removal::Outcome;

// Block `block` of NOTES2.DAT in `dir`.
paf::NoteBlock block_in(const std::string& dir, std::uint16_t block) {
  const std::string notes = read_file(dir + "/NOTES2.DAT");
  EXPECT_GE(notes.size(), (block + 1u) * 256u);
  paf::NoteBlock b;
  std::copy_n(notes.begin() + block * 256, 128, b.first_half.begin());
  std::copy_n(notes.begin() + block * 256 + 128, 128, b.second_half.begin());
  return b;
}

TEST(LinesRemoval, TakesOutTheRunsLinesAndKeepsWhatFollowsThem) {
  const std::string long_line(250, 'k');
  struct Case {
    const char* what;
    Lines notes;   // RIN 1's notes now
    Lines before;  // its notes before the run: the block it began in, as it was
    std::vector<std::vector<std::string>> texts;  // the run's turns
    bool new_chain;
    bool before_as_recorded;   // the record's digest of that block matches
    std::uint32_t last_block;  // 0: the fixture's
    Outcome outcome;
    Lines after;
  } cases[] = {
      {"at the chain's end",
       {"old", "", "A"},
       {"old"},
       {{"A"}},
       false,
       true,
       0,
       Outcome::planned,
       {"old"}},
      {"a RIN the run took twice",
       {"old", "", "A", "", "A"},
       {"old"},
       {{"A"}, {"A"}},
       false,
       true,
       0,
       Outcome::planned,
       {"old"}},
      {"before a later run's lines",
       {"old", "", "A", "", "B", "C"},
       {"old"},
       {{"A"}},
       false,
       true,
       0,
       Outcome::planned,
       {"old", "", "B", "C"}},
      {"later lines over a block boundary",
       {"old", "", "A", "", long_line, "D"},
       {"old"},
       {{"A"}},
       false,
       true,
       0,
       Outcome::planned,
       {"old", "", long_line, "D"}},
      {"a chain the run made",
       {"", "A", "", "B"},
       {},
       {{"A"}},
       true,
       true,
       0,
       Outcome::planned,
       {"", "B"}},
      {"a chain the run made, alone", {"", "A"}, {}, {{"A"}}, true, true, 0, Outcome::planned, {}},
      {"other lines where the run's were",
       {"old", "", "Z"},
       {"old"},
       {{"A"}},
       false,
       true,
       0,
       Outcome::not_as_written,
       {"old", "", "Z"}},
      {"the block's text before them changed",
       {"old", "", "A"},
       {"old"},
       {{"A"}},
       false,
       false,
       0,
       Outcome::not_as_written,
       {"old", "", "A"}},
      {"no block above 65,535 for the later lines",
       {"old", "", "A", "", long_line},
       {"old"},
       {{"A"}},
       false,
       true,
       65535,
       Outcome::notes_full,
       {"old", "", "A", "", long_line}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir before_dir;
    std::uint16_t block = 0;
    {
      PafFixture db;
      if (c.before.empty()) {
        db.individual("ONE");
      } else {
        db.individual("ONE").notes(c.before);
      }
      const WrittenDatabase w = db.write(before_dir.str());
      block = w.notes_ref[0];
    }
    TempDir dir;
    PafFixture db;
    db.individual("ONE").notes(c.notes);
    if (c.last_block != 0) db.last_block(c.last_block);
    const WrittenDatabase w = db.write(dir.str());
    if (c.new_chain) block = w.notes_ref[0];
    const paf::NoteBlock was = c.new_chain ? paf::NoteBlock{} : block_in(before_dir.str(), block);

    const auto fs = os::make_posix_file_system(".");
    auto indiv_file = fs->open(dir.file("INDIV2.DAT"), os::OpenMode::read_write);
    auto notes_file = fs->open(dir.file("NOTES2.DAT"), os::OpenMode::read_write);
    paf::IndividualFile indiv{paf::borrow_records(*indiv_file, paf::IndividualRecord::kSize)};
    paf::NotesFile notes{paf::borrow_records(*notes_file, paf::kNoteRecordSize)};
    notes::AdditionStart start;
    start.new_chain = c.new_chain;
    start.first_block = block;
    start.link_record = paf::block_record(block);
    start.link_count = 2;
    std::vector<std::vector<paf::NoteRecord>> asked;
    const auto check = [&](std::span<const paf::NoteRecord> records) {
      asked.emplace_back(records.begin(), records.end());
      return c.before_as_recorded;
    };
    const notes::Removal r = notes::plan_removal(notes, indiv, 1, start, check, c.texts);
    EXPECT_EQ(r.outcome, c.outcome);
    if (!c.new_chain) {
      // The block as it was before the run is what the record is asked about.
      ASSERT_FALSE(asked.empty());
      EXPECT_EQ(asked.back(), (std::vector<paf::NoteRecord>{was.first_half, was.second_half}));
    }
    if (r.outcome == Outcome::planned) {
      notes::UnsyncedLinks unsynced;
      notes::ReservedTurns reserved;
      notes::commit(notes, indiv, r.turn, {}, unsynced, reserved);
      notes.records.sync();
      indiv.records.sync();
    }
    indiv_file->close();
    notes_file->close();
    EXPECT_EQ(notes_of(dir.str(), 1), c.after);
    EXPECT_EQ(check_database(dir.str()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace quillet::testing

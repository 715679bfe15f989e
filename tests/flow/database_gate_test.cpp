// The guard over the database written to: a run over a database with
// cross-linked chains leaves every individual that shares a block alone
// and extends the others; a database changed by someone else since it was
// surveyed is surveyed again before it is written, and what the run had
// planned for the individuals after is not written over it; a second
// program on a
// locked database is refused and writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flow/flow_steps.h"
#include "notes/database_gate.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/screen_session.h"

namespace quillet::testing {
namespace {

using state::Step;

void locate(ScreenSession& ss, notes::Target kind) {
  auto& st = ss.state();
  st.db.data_dir = "";
  st.db.indiv = "indiv2.dat";
  st.text_path = "text.txt";
  st.text_name = "TEXT.TXT";
  st.target = kind;
  st.current_rin = 1;
  ss.session.trap_armed = true;
}

// The gate's hold on the session's database, as the target choice takes it.
std::optional<notes::Refusal> hold(ScreenSession& ss) {
  return ss.session.database.hold(notes::Database::in(ss.state().db.data_dir));
}

TEST(DatabaseGate, ARunLeavesEveryIndividualSharingABlockAloneAndGoesOn) {
  ScreenSession ss;
  PafFixture db;
  // RIN 1: blocks 1 -> 2. RIN 2: its own block. RIN 3: block 5 -> 2, into
  // RIN 1's chain. RIN 4: notes pointer into RIN 1's second block.
  // RIN 5: no notes.
  db.individual("ONE").notes_ref(1);
  db.individual("TWO").notes({"two"});
  db.individual("THREE").notes_ref(5);
  db.individual("FOUR").notes_ref(2);
  db.individual("FIVE");
  db.raw_block(1, linked(2, "\x01" + std::string(253, 'a')));
  db.raw_block(2, linked(0, std::string("\0a", 2)));
  db.raw_block(5, linked(2, "\x01" + std::string(253, 'c')));
  db.write(ss.dir.str());
  ss.write("TEXT.TXT", "NEW\r\n");
  const std::vector<Lines> before = all_notes(ss.dir.str());
  const std::string notes_before = read_file(ss.file("NOTES2.DAT"));

  locate(ss, notes::Target::all);
  ss.type("   ");  // one key for each refused individual
  ASSERT_EQ(ss.run(Step::append_notes), Stop::waiting_for_key) << ss.screen();
  ASSERT_EQ(ss.last_step(), Step::finish_run) << ss.screen();

  const std::vector<Lines> after = all_notes(ss.dir.str());
  for (int rin : {1, 3, 4}) EXPECT_EQ(after[rin - 1], before[rin - 1]) << "RIN " << rin;
  EXPECT_EQ(after[1], (Lines{"two", "", "NEW"}));
  EXPECT_EQ(after[4], (Lines{"", "NEW"}));
  // The refused chains' blocks are as they were.
  const std::string notes_after = read_file(ss.file("NOTES2.DAT"));
  for (int block : {1, 2, 5}) {
    EXPECT_EQ(notes_after.substr(block * 256, 256), notes_before.substr(block * 256, 256))
        << "block " << block;
  }
}

TEST(DatabaseGate, ADatabaseChangedSinceItsSurveyIsSurveyedAgain) {
  ScreenSession ss;
  PafFixture db;
  db.individual("ONE").notes({"one"});
  db.individual("TWO");
  db.write(ss.dir.str());
  ss.write("TEXT.TXT", "NEW\r\n");
  locate(ss, notes::Target::none);
  ASSERT_EQ(hold(ss), std::nullopt);

  // Unchanged: the survey stands and nothing is read again.
  ss.fs.reset_counts();
  ASSERT_EQ(hold(ss), std::nullopt);
  EXPECT_EQ(ss.fs.count(os::FileOp::read), 0);

  // Someone else gives RIN 2 a chain above last_block.
  PafFixture changed;
  changed.individual("ONE").notes({"one"});
  changed.individual("TWO").notes({"two"});
  changed.last_block(1);
  changed.write(ss.dir.str());
  const std::string notes_before = read_file(ss.file("NOTES2.DAT"));
  ss.state().current_rin = 1;
  EXPECT_EQ(flow::append_notes(ss.session), Step::restart_or_quit);
  EXPECT_EQ(ss.row(10),
            "  NOTES2.DAT is damaged: blocks up to 2 are in use but its header says 1;");
  EXPECT_EQ(read_file(ss.file("NOTES2.DAT")), notes_before);
}

// An INDIV2.DAT too short for its header, or longer than RINs can number,
// is refused when the database is chosen, without reading its records: no
// count comes from its size. So is a NOTES2.DAT longer than block numbers
// reach, whose bytes past them are no notes and would fill the backup.
TEST(DatabaseGate, AFileOfAnImpossibleSizeIsRefused) {
  struct Case {
    const char* file;
    std::uintmax_t length;
    std::string text;
  } cases[] = {
      {"INDIV2.DAT", 50,
       "INDIV2.DAT is damaged: it is 50 bytes, not even its header record, so the database holds "
       "no individuals; nothing was added."},
      {"INDIV2.DAT", 65537 * 92,
       "INDIV2.DAT is damaged: it holds 65536 individual records, more than the 65535 that RINs "
       "can number; nothing was added."},
      {"NOTES2.DAT", 65536 * 256 + 128,
       "NOTES2.DAT is damaged: it is 16777344 bytes, but block numbers reach only its first "
       "16777216; nothing was added."},
  };
  for (const Case& c : cases) {
    ScreenSession ss;
    PafFixture db;
    db.individual("ONE").notes({"one"});
    db.write(ss.dir.str());
    std::filesystem::resize_file(ss.file(c.file), c.length);
    locate(ss, notes::Target::all);
    ss.fs.reset_counts();
    const std::optional<notes::Refusal> refusal = hold(ss);
    ASSERT_TRUE(refusal.has_value()) << c.length;
    EXPECT_EQ(refusal->kind, notes::Refusal::Kind::damaged) << c.length;
    EXPECT_EQ(refusal->text, c.text) << c.length;
    if (std::string_view(c.file) == "INDIV2.DAT") {
      EXPECT_LT(ss.fs.count(os::FileOp::read), 5) << "its records are not read";
    }
  }
}

// Bytes written in place, as another program writes the file.
void patch(const std::string& path, std::size_t offset, const std::string& bytes) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Four individuals without notes, and an "A" run through its first
// individual, which plans the three after it.
void first_of_four(ScreenSession& ss) {
  PafFixture db;
  for (const char* name : {"ONE", "TWO", "THREE", "FOUR"}) db.individual(name);
  db.write(ss.dir.str());
  ss.write("TEXT.TXT", "NEW\r\n");
  locate(ss, notes::Target::all);
  ASSERT_EQ(flow::append_notes(ss.session), Step::carry_over);
}

// The first individual of a run plans the next ones; when another program
// gives one of them a first note meanwhile, that note stays and the text
// goes behind it.
TEST(DatabaseGate, AChangeByAnotherProgramDuringARunIsNotWrittenOver) {
  ScreenSession ss;
  ASSERT_NO_FATAL_FAILURE(first_of_four(ss));

  // The other program takes the block after last_block for RIN 3.
  const int block = std::stoi(read_file(ss.file("NOTES2.DAT")).substr(1, 10)) + 1;
  const paf::NoteBlock other = linked(0, std::string("\x01OTHER\0", 7));
  patch(ss.file("NOTES2.DAT"), static_cast<std::size_t>(block) * 256,
        std::string(other.first_half.begin(), other.first_half.end()) +
            std::string(other.second_half.begin(), other.second_half.end()));
  std::string header = std::to_string(block);
  header.resize(10, ' ');
  patch(ss.file("NOTES2.DAT"), 1, header);
  patch(ss.file("INDIV2.DAT"), 3 * 92 + 90, std::string{static_cast<char>(block), '\0'});

  for (int turn = 2; turn <= 4; ++turn) {
    const Step next = flow::append_notes(ss.session);
    ASSERT_EQ(next, turn < 4 ? Step::carry_over : Step::finish_run) << ss.screen();
  }
  EXPECT_EQ(check_database(ss.dir.str()), std::vector<std::string>{});
  EXPECT_EQ(all_notes(ss.dir.str()),
            (std::vector<Lines>{{"", "NEW"}, {"", "NEW"}, {"", "OTHER", "", "NEW"}, {"", "NEW"}}));
}

// When the database may no longer be written during a run (here another
// program put NOTES2.DAT with a damaged header in its place), nothing is
// written to it, not even the taking back of the blocks reserved ahead:
// a file replaced under its name stops the run, as the backup taken at
// its start describes the old file.
TEST(DatabaseGate, ADatabaseRefusedDuringARunIsNotWrittenAtAll) {
  ScreenSession ss;
  ASSERT_NO_FATAL_FAILURE(first_of_four(ss));

  // The same bytes with a header that says no block is in use.
  std::string replaced = read_file(ss.file("NOTES2.DAT"));
  replaced.replace(1, 10, "0         ");
  ss.write("NOTES2.NEW", replaced);
  std::filesystem::rename(ss.file("NOTES2.NEW"), ss.file("NOTES2.DAT"));
  const std::string indiv = read_file(ss.file("INDIV2.DAT"));

  EXPECT_EQ(flow::append_notes(ss.session), Step::restart_or_quit);
  EXPECT_EQ(ss.row(10),
            "  INDIV2.DAT or NOTES2.DAT was replaced by another program during the run;");
  EXPECT_EQ(ss.row(11), "  nothing more was added.");
  const std::string notes = read_file(ss.file("NOTES2.DAT"));
  EXPECT_TRUE(notes == replaced) << "NOTES2.DAT was written: its header now reads \""
                                 << notes.substr(1, 10) << "\", its length is " << notes.size()
                                 << " bytes, not " << replaced.size();
  EXPECT_TRUE(read_file(ss.file("INDIV2.DAT")) == indiv) << "INDIV2.DAT was written";
}

// Between two runs of one session (the repeat menu's choice 3 or 4, the
// same folder typed again) another program renames a copy over a data
// file. The locks held are on the file that is gone, so the next run is
// refused, as a file replaced during a run is, before the note file check
// or anything else writes to the new files; after a restart the database
// is chosen afresh.
TEST(DatabaseGate, AFileReplacedBetweenTwoRunsIsRefused) {
  for (const char* name : {"INDIV2.DAT", "NOTES2.DAT"}) {
    SCOPED_TRACE(name);
    ScreenSession ss;
    PafFixture db;
    db.individual("ONE").notes({"one"});
    db.write(ss.dir.str());
    ss.write("TEXT.TXT", "NEW\r\n");
    const std::string copy = read_file(ss.file(name));
    locate(ss, notes::Target::none);
    ss.state().repeat_choice = state::RepeatChoice::new_database_same_text;
    ASSERT_EQ(ss.run(Step::target_choice), Stop::waiting_for_key);
    ASSERT_EQ(ss.last_step(), Step::target_choice) << ss.screen();

    ss.write("COPY.DAT", copy);
    std::filesystem::rename(ss.file("COPY.DAT"), ss.file(name));
    const std::string other = name == std::string("INDIV2.DAT") ? "NOTES2.DAT" : "INDIV2.DAT";
    const std::string other_bytes = read_file(ss.file(other));
    ss.state().repeat_choice = state::RepeatChoice::new_database_same_text;
    ASSERT_EQ(ss.run(Step::target_choice), Stop::waiting_for_key);
    EXPECT_EQ(ss.last_step(), Step::restart_or_quit) << ss.screen();
    EXPECT_EQ(ss.row(10),
              "  INDIV2.DAT or NOTES2.DAT was replaced by another program since the database");
    EXPECT_EQ(ss.row(11), "  was chosen; nothing was added.");
    EXPECT_TRUE(read_file(ss.file(name)) == copy) << name << " was written";
    EXPECT_TRUE(read_file(ss.file(other)) == other_bytes) << other << " was written";

    // A restart lets go of the old files: the database chosen afresh is
    // the new one, locked and surveyed.
    ss.type("R");
    ASSERT_EQ(ss.run(Step::restart_or_quit, Step::location_screen), Stop::ended);
    locate(ss, notes::Target::none);
    ss.state().repeat_choice = state::RepeatChoice::new_database_same_text;
    ASSERT_EQ(ss.run(Step::target_choice), Stop::waiting_for_key);
    EXPECT_EQ(ss.last_step(), Step::target_choice) << ss.screen();
  }
}

TEST(DatabaseGate, ASecondProgramOnALockedDatabaseIsRefusedUntilTheFirstLetsGo) {
  ScreenSession first;
  PafFixture db;
  db.individual("ONE").notes({"one"});
  db.write(first.dir.str());
  first.write("TEXT.TXT", "NEW\r\n");
  locate(first, notes::Target::none);
  ASSERT_EQ(hold(first), std::nullopt);

  // The second program works in the same directory.
  ScreenSession second;
  second.state().db.data_dir = first.dir.str() + "\\";
  second.state().db.indiv = second.state().db.data_dir + "indiv2.dat";
  second.state().text_path = second.state().db.data_dir + "text.txt";
  second.state().current_rin = 1;
  const std::string notes_before = read_file(first.file("NOTES2.DAT"));
  EXPECT_EQ(flow::append_notes(second.session), Step::restart_or_quit);
  EXPECT_NE(second.row(10).find("is in use by another program;"), std::string::npos)
      << second.screen();
  EXPECT_EQ(read_file(first.file("NOTES2.DAT")), notes_before);

  first.session.database.release();
  EXPECT_EQ(hold(second), std::nullopt);
}

}  // namespace
}  // namespace quillet::testing

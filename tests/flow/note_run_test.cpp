// The run over many individuals without a front end: left without its
// finish (a front end that forgets it, or one left by a failure), it takes
// back what it reserved for the individuals after the last one it did,
// so the files are what a run that wrote one individual at a time leaves;
// and a file replaced under its name during the run stops it with nothing
// more written, while one changed in place is surveyed again.
#include "notes/note_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "notes/text_file.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/screen_session.h"

namespace quillet::testing {
namespace {

using notes::AppendOutcome;

class Quiet : public notes::AppendReporter {
 public:
  void started() override {}
  void line_read(std::uint32_t) override {}
  void line_limit() override {}
  void refused(AppendOutcome) override {}
  void committing() override {}
};

// Four individuals without notes and a one-line text in the session's
// directory.
void four_individuals(ScreenSession& ss) {
  PafFixture db;
  for (const char* name : {"ONE", "TWO", "THREE", "FOUR"}) db.individual(name);
  db.write(ss.dir.str());
  ss.write("TEXT.TXT", "NEW\r\n");
}

// A run over every individual from RIN 1, on the gate of the session.
std::unique_ptr<notes::NoteRun> every_individual(ScreenSession& ss) {
  auto& gate = ss.session.database;
  const notes::Database db = notes::Database::in("");
  EXPECT_EQ(gate.hold(db), std::nullopt);
  return std::make_unique<notes::NoteRun>(
      ss.fs, gate, db, std::make_unique<notes::TextFile>(ss.fs, gate.names(), "text.txt"),
      notes::Target::all, std::vector<notes::Rin>{}, 0, notes::RunPosition{1, 0}, nullptr, nullptr);
}

TEST(NoteRun, ARunLeftWithoutItsFinishTakesBackWhatItReserved) {
  // The bytes a run of RIN 1 alone leaves.
  ScreenSession alone;
  four_individuals(alone);
  {
    auto run = every_individual(alone);
    Quiet quiet;
    ASSERT_EQ(run->extend(1, quiet), AppendOutcome::extended);
    run->finish();
    run->close_files();
  }

  ScreenSession left;
  four_individuals(left);
  auto run = every_individual(left);
  Quiet quiet;
  ASSERT_EQ(run->extend(1, quiet), AppendOutcome::extended);
  // The first individual's commit reserved the blocks of the three after it.
  EXPECT_GT(read_file(left.file("NOTES2.DAT")).size(), read_file(alone.file("NOTES2.DAT")).size());
  run.reset();

  EXPECT_TRUE(read_file(left.file("NOTES2.DAT")) == read_file(alone.file("NOTES2.DAT")));
  EXPECT_TRUE(read_file(left.file("INDIV2.DAT")) == read_file(alone.file("INDIV2.DAT")));
  EXPECT_EQ(check_database(left.dir.str()), std::vector<std::string>{});
}

TEST(NoteRun, AFileReplacedDuringTheRunStopsItWithNothingMoreWritten) {
  for (const char* name : {"NOTES2.DAT", "INDIV2.DAT"}) {
    SCOPED_TRACE(name);
    ScreenSession ss;
    four_individuals(ss);
    auto run = every_individual(ss);
    Quiet quiet;
    ASSERT_EQ(run->extend(1, quiet), AppendOutcome::extended);
    run->close_files();

    // Another program puts a copy of the file in its place.
    ss.write("NEW.DAT", read_file(ss.file(name)));
    std::filesystem::rename(ss.file("NEW.DAT"), ss.file(name));
    const std::string indiv = read_file(ss.file("INDIV2.DAT"));
    const std::string notes = read_file(ss.file("NOTES2.DAT"));

    ASSERT_EQ(run->extend(2, quiet), AppendOutcome::database_refused);
    ASSERT_TRUE(run->refusal().has_value());
    EXPECT_EQ(run->refusal()->kind, notes::Refusal::Kind::replaced);
    EXPECT_EQ(run->refusal()->text,
              "INDIV2.DAT or NOTES2.DAT was replaced by another program during the run; nothing "
              "more was added.");
    run->finish();
    run.reset();
    EXPECT_TRUE(read_file(ss.file("INDIV2.DAT")) == indiv) << "INDIV2.DAT was written";
    EXPECT_TRUE(read_file(ss.file("NOTES2.DAT")) == notes) << "NOTES2.DAT was written";
  }
}

}  // namespace
}  // namespace quillet::testing

// The whole road of an all-individuals run, from the banner to the end of
// the program: locations, the note file check of a newly chosen database,
// the target choice, the confirmation and the engine for every RIN.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/screen_session.h"

namespace quillet::select {
namespace {

using testing::Lines;
using testing::PafFixture;
using testing::ScreenSession;

struct RoadCase {
  const char* what;
  std::string indiv_tail;  // bytes after the last whole individual record
};

TEST(AllIndividualsRun, AddsTheTextToEveryIndividualFromTheBanner) {
  const RoadCase cases[] = {
      {"whole records", ""},
      {"an incomplete record at the end", std::string(46, '\x5a')},
  };
  for (const auto& c : cases) {
    ScreenSession t;
    PafFixture db;
    db.individual("SMITH", "John").notes({"old"});
    db.individual("SMITH", "Mary");
    db.individual("BROWN", "Ann").notes({"first", "", "second"});
    std::filesystem::create_directories(t.file("PAF"));
    std::filesystem::create_directories(t.file("PAF"));
    db.write(t.file("PAF"));
    const std::string indiv = testing::read_file(t.file("PAF/INDIV2.DAT")) + c.indiv_tail;
    t.write("PAF/INDIV2.DAT", indiv);
    t.write("TXT/NEW.TXT", "AB\r\nCD\r\n");

    t.type("C");
    t.enter("PAF");
    t.enter("TXT");
    t.enter("NEW.TXT");
    t.type("Y");  // the locations are right
    t.type("a");  // all individuals
    t.type("y");  // sure
    t.type("n");  // no other file
    EXPECT_EQ(t.run(), testing::Stop::ended) << c.what << "\n" << t.screen();

    const std::string dir = t.file("PAF");
    EXPECT_EQ(testing::notes_of(dir, 1), (Lines{"old", "", "AB", "CD"})) << c.what;
    EXPECT_EQ(testing::notes_of(dir, 2), (Lines{"", "AB", "CD"})) << c.what;
    EXPECT_EQ(testing::notes_of(dir, 3), (Lines{"first", "", "second", "", "AB", "CD"})) << c.what;
    EXPECT_EQ(testing::check_database(dir), std::vector<std::string>{}) << c.what;
    // The incomplete record is neither an individual nor changed.
    const std::string after = testing::read_file(t.file("PAF/INDIV2.DAT"));
    EXPECT_EQ(after.size(), indiv.size()) << c.what;
    EXPECT_EQ(after.substr(4 * 92), c.indiv_tail) << c.what;
  }
}

TEST(AllIndividualsRun, TheRoadFromTheBannerChecksTheNotesFileFirst) {
  ScreenSession t;
  PafFixture db;
  db.individual("SMITH", "John").notes({"old"});
  // A block of no chain with bytes behind its end marker and a second
  // half that is not empty: only the note file check touches it.
  paf::NoteBlock stray;
  const std::string first = std::string("\0\0X\0\0\0JUNK", 10);
  std::copy(first.begin(), first.end(), stray.first_half.begin());
  stray.second_half.fill('M');
  db.raw_block(5, stray);
  std::filesystem::create_directories(t.file("PAF"));
  db.write(t.file("PAF"));
  t.write("TXT/NEW.TXT", "AB\r\n");

  t.type("C");
  t.enter("PAF");
  t.enter("TXT");
  t.enter("NEW.TXT");
  t.type("Yayn");
  EXPECT_EQ(t.run(), testing::Stop::ended) << t.screen();

  const std::string notes = testing::read_file(t.file("PAF/NOTES2.DAT"));
  std::string cleared(256, '\0');
  cleared[2] = 'X';
  EXPECT_EQ(notes.substr(5 * 256, 256), cleared);
  EXPECT_EQ(testing::notes_of(t.file("PAF"), 1), (Lines{"old", "", "AB"}));
}

}  // namespace
}  // namespace quillet::select

// The road of a typical run with one individual, from the banner to the
// end of the program: locations, S at the target choice, a last name, Y
// on the first candidate; the engine adds the text to that individual
// alone and the run ends on the completion text (what N does there is the
// run end's own matter).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "select/lookup_fixture.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/screen_session.h"

namespace quillet::select {
namespace {

using testing::Lines;
using testing::PafFixture;
using testing::ScreenSession;

TEST(LookupRoad, AddsTheTextToTheAcceptedIndividualOnly) {
  struct Case {
    const char* what;
    const char* keys;  // from the target choice on
    int rin;           // the individual that gets the text
  };
  const Case cases[] = {
      {"the first candidate of a last name", "s\rjones\r\rY", 2},
      {"the second candidate, after C", "S\rSMITH\r\rNCy", 3},
      {"a typed RIN", "S4\rY", 4},
      {"a RIN rejected, then a name", "S1\rNS\rbrown\rann\rY", 4},
  };
  for (const Case& c : cases) {
    ScreenSession t;
    PafFixture db;
    db.individual("SMITH", "John").male().notes({"old"});           // 1
    db.individual("JONES", "Mary").female();                        // 2
    db.individual("SMITH", "Anne").female().notes({"a", "", "b"});  // 3
    db.individual("BROWN", "Ann").female();                         // 4
    db.marriage(1, 2, {3});
    std::filesystem::create_directories(t.file("PAF"));
    db.write(t.file("PAF"));
    t.write("TXT/NEW.TXT", "AB\r\nCD\r\n");
    const std::string dir = t.file("PAF");
    const std::vector<Lines> before = testing::all_notes(dir);
    const std::string names = testing::read_file(t.file("PAF/NAME2.DAT"));
    const std::string marriages = testing::read_file(t.file("PAF/MARR2.DAT"));

    t.type("C");
    t.enter("PAF");
    t.enter("TXT");
    t.enter("NEW.TXT");
    t.type("Y");
    t.type(c.keys);
    ASSERT_EQ(t.run(), testing::Stop::waiting_for_key) << c.what << "\n" << t.screen();
    EXPECT_EQ(t.row(2), at_col(32, "** FINISHED **")) << c.what;
    EXPECT_EQ(t.row(5), at_col(11, "You have just added an ASCII Text file to your PAF notes"))
        << c.what;
    EXPECT_EQ(t.row(8), at_col(20, "Would you like to add another file [Y/N] ?")) << c.what;
    EXPECT_EQ(t.state().current_rin, c.rin) << c.what;

    // The text follows the old notes, after the empty-line marker that
    // every appended text starts with.
    std::vector<Lines> want = before;
    Lines& changed = want[static_cast<std::size_t>(c.rin - 1)];
    changed.insert(changed.end(), {"", "AB", "CD"});
    EXPECT_EQ(testing::all_notes(dir), want) << c.what;
    EXPECT_EQ(testing::check_database(dir), std::vector<std::string>{}) << c.what;
    EXPECT_EQ(testing::read_file(t.file("PAF/NAME2.DAT")), names) << c.what;
    EXPECT_EQ(testing::read_file(t.file("PAF/MARR2.DAT")), marriages) << c.what;
  }
}

}  // namespace
}  // namespace quillet::select

// quillet find: the candidates of the screens' name search for people who
// share a name, in RIN order, with their date and relative lines; the
// tab-separated form; no one found; wrong command lines.
#include <gtest/gtest.h>

#include "cli/command_run.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

// Two John Smiths (father and son), an Anne Smith, a John Smithson, and
// Mary Jones, wife of the first John.
void same_names(const std::string& dir) {
  PafFixture db;
  db.individual("SMITH", "John").male().born(packed_date(1850, 3, 12));
  db.individual("JONES", "Mary").female();
  db.individual("SMITH", "John", "Henry").male().christened(packed_date(1872, 6, 0));
  db.individual("SMITH", "Anne").female();
  db.individual("SMITHSON", "John").male();
  db.marriage(1, 2, {3});
  db.write(dir);
}

TEST(FindCommand, ListsTheCandidatesOfTheNameSearch) {
  TempDir dir;
  same_names(dir.str());
  const std::string john = "RIN 1  SMITH, John  Born :   12 Mar  1850  Wife : JONES, Mary\n";
  const std::string son = "RIN 3  SMITH, John Henry  Chr  :   Jun  1872  Father : SMITH, John\n";
  const std::string anne = "RIN 4  SMITH, Anne\n";
  struct Case {
    std::vector<std::string> names;
    int status;
    std::string out;
  } cases[] = {
      {{"SMITH"}, 0, john + son + anne},
      {{"smith", "JOHN"}, 0, john + son},
      {{"Smith ", "Anne  "}, 0, anne},  // trimmed as stored names are
      {{"--", "smithson"}, 0, "RIN 5  SMITHSON, John\n"},
      // Several words are one name, as in the screen's first-name field.
      {{"SMITH", "John", "Henry"}, 1, ""},
      {{"SMITHS"}, 1, ""},
      {{"JONES", "Anne"}, 1, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"find", dir.str()};
    args.insert(args.end(), c.names.begin(), c.names.end());
    const CommandResult r = run_cli(args);
    EXPECT_EQ(r.status, c.status) << c.names.front() << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.names.front();
    EXPECT_EQ(r.err.empty(), c.status == 0) << r.err;
  }
}

TEST(FindCommand, SeparatesTheFieldsByTabs) {
  TempDir dir;
  same_names(dir.str());
  const CommandResult r = run_cli({"find", "--tsv", dir.str(), "SMITH", "John"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "1\tSMITH, John\tBorn :   12 Mar  1850\tWife : JONES, Mary\n"
            "3\tSMITH, John Henry\tChr  :   Jun  1872\tFather : SMITH, John\n");
  const CommandResult anne = run_cli({"find", dir.str(), "SMITH", "Anne", "--tsv"});
  EXPECT_EQ(anne.out, "4\tSMITH, Anne\t\t\n");
}

TEST(FindCommand, RefusesWrongCommandLinesAndMissingFiles) {
  TempDir dir;
  same_names(dir.str());
  const std::vector<std::string> wrong[] = {
      {"find"},
      {"find", dir.str()},
      {"find", dir.str(), "  "},
      {"find", dir.str(), "SMITH", "--csv"},
      {"find", dir.file("nowhere"), "SMITH"},
  };
  for (const auto& args : wrong) {
    const CommandResult r = run_cli(args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_EQ(r.out, "") << args.back();
    EXPECT_TRUE(r.err.starts_with("quillet find: ")) << r.err;
  }
}

}  // namespace
}  // namespace quillet::testing

// quillet find: the candidates of the screens' name search for people who
// share a name, in RIN order, with their date and relative lines; the
// tab-separated form; no one found; wrong command lines.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/command_run.h"
#include "console/cp437.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

// Two John Smiths (father and son), an Anne Smith, a John Smithson, and
// Mary Jones, wife of the first John.
void same_names(const std::string& dir) {
  PafFixture db;
  // RINs follow the order in which people are added, starting at 1, so the numbers given to
  // marriage below and the ones in the expected output both depend on this order. Add new people
  // at the end.
  db.individual("SMITH", "John").male().born(packed_date(1850, 3, 12));
  db.individual("JONES", "Mary").female();
  // Day 0 leaves the day unknown: the date is printed as "Jun  1872", with a blank where the day
  // would stand.
  db.individual("SMITH", "John", "Henry").male().christened(packed_date(1872, 6, 0));
  db.individual("SMITH", "Anne").female();
  db.individual("SMITHSON", "John").male();
  // This one marriage supplies both relatives the tests expect: RIN 2 as the wife of RIN 1, and
  // RIN 1 as the father of RIN 3.
  db.marriage(1, 2, {3});
  db.write(dir);
}

TEST(FindCommand, ListsTheCandidatesOfTheNameSearch) {
  TempDir dir;
  same_names(dir.str());
  // A person without a birth shows the christening instead, and Anne, with neither date nor
  // relative, has a line that ends after her name.
  const std::string john = "RIN 1  SMITH, John  Born :   12 Mar  1850  Wife : JONES, Mary\n";
  const std::string son = "RIN 3  SMITH, John Henry  Chr  :   Jun  1872  Father : SMITH, John\n";
  const std::string anne = "RIN 4  SMITH, Anne\n";
  // SMITH must not bring in RIN 5, SMITHSON: without a star, a surname matches as a whole. Status
  // 1 means that the search ran and found no one.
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
    // Finding no one leaves standard output empty but still puts a message on standard error.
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
  // The option is also taken after the names. Anne's two empty fields keep their tabs, so each
  // line has four columns.
  const CommandResult anne = run_cli({"find", dir.str(), "SMITH", "Anne", "--tsv"});
  EXPECT_EQ(anne.out, "4\tSMITH, Anne\t\t\n");
}

TEST(FindCommand, RefusesWrongCommandLinesAndMissingFiles) {
  TempDir dir;
  same_names(dir.str());
  // Each of these ends with status 2, unlike a search without a match, which ends with 1. The
  // surname of two spaces counts as missing, and the last case fails on its folder, not on its
  // words.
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

// Names with accents, umlauts and their spellings, alike and not.
void accented_names(const std::string& dir) {
  // The literals here are UTF-8, while the database holds CP437, so accented names are converted
  // before they are stored.
  const auto cp = [](const char* utf8) { return console::typed_to_cp437(utf8); };
  PafFixture db;
  db.individual("LAVOIE", cp("André")).born(packed_date(1851, 1, 2));        // 1
  db.individual("BAUER", cp("Jürgen")).christened(packed_date(1860, 0, 0));  // 2
  db.individual(cp("MÜLLER"), "Anna").female();                              // 3
  db.individual("MUELLER", "Karl");                                          // 4
  db.individual("MULLER", "Rosa").female();                                  // 5
  db.individual("SMITH", "John").born(packed_date(1850, 3, 1, 2, 1));        // 6, 1850/51
  db.individual("SMYTHE", "Jane").female();                                  // 7
  db.individual("ROBERT", "Paul");                                           // 8
  db.individual("RUPERT", "Hans");                                           // 9
  db.individual("LAVOIE", "Andre");                                          // 10
  db.write(dir);
}

// Joins the first field of each line in the order printed, so lines for RIN 10 and then RIN 1 give
// "10 1". No output gives an empty string.
std::string rins_of(const std::string& tsv) {
  std::istringstream lines(tsv);
  std::string line;
  std::string rins;
  while (std::getline(lines, line)) {
    if (!rins.empty()) rins += ' ';
    rins += line.substr(0, line.find('\t'));
  }
  return rins;
}

// Exact matches first, then the names alike, each in RIN order.
TEST(FindCommand, FindsNamesBlindToAccentsByPrefixAndBySoundex) {
  TempDir dir;
  accented_names(dir.str());
  // The order in rins matters: "Andre" puts 10 before 1 because 10 is spelled exactly so, and
  // "André" reverses them. MÜLLER is alike to both MULLER and MUELLER, yet those two are not alike
  // to each other, hence "5 3" and "4 3". ROBERT and RUPERT share the Soundex code R163. LAVOIE
  // with 1840-1855 leaves out RIN 10, who has no date.
  struct Case {
    std::vector<std::string> args;
    std::string rins;
  } cases[] = {
      {{"Lavoie", "Andre"}, "10 1"},
      {{"LAVOIE", "André"}, "1 10"},
      {{"bauer", "jurgen"}, "2"},
      {{"Muller"}, "5 3"},
      {{"Mueller"}, "4 3"},
      {{"Müller"}, "3 4 5"},
      {{"SM*"}, "6 7"},
      {{"SMI*", "Jo*"}, "6"},
      {{"Robert", "--soundex"}, "8 9"},
      {{"Rupert", "--soundex", "Hans"}, "9"},
      {{"SM*", "--born", "1851"}, "6"},  // the second year of a dual date
      {{"LAVOIE", "--born", "1840-1855"}, "1"},
      {{"BAUER", "--born", "1860"}, "2"},  // christened
      {{"BAUER", "--born", "1861-1870"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"find", "--tsv", dir.str()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult r = run_cli(args);
    // An empty list of RINs stands for no match, which the command reports as status 1.
    EXPECT_EQ(r.status, c.rins.empty() ? 1 : 0) << c.args.front() << ": " << r.err;
    EXPECT_EQ(rins_of(r.out), c.rins) << c.args.front() << " " << c.args.back();
  }
  // Year zero, a range that runs backwards, a letter among the digits and a range open at either
  // end are mistakes in the command line, not searches that find no one.
  for (const char* born : {"0", "1850-1840", "18x0", "1850-", "-1850"}) {
    const CommandResult r = run_cli({"find", dir.str(), "SMITH", "--born", born});
    EXPECT_EQ(r.status, 2) << born;
    EXPECT_NE(r.err.find("--born takes a year"), std::string::npos) << r.err;
  }
}

TEST(FindCommand, PrintsJsonLinesThatAParserReadsBack) {
  TempDir dir;
  accented_names(dir.str());
  const CommandResult r = run_cli({"find", "--json", dir.str(), "LAVOIE", "Andre"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::vector<nlohmann::json> objects;
  // Each line must be a complete JSON value by itself; parse throws on a malformed one, which
  // fails the test.
  for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(objects.size(), 2u);
  // Comparing the whole object also catches a key added or dropped. Fields without a value are
  // present as empty strings, and rin is a number.
  EXPECT_EQ(objects[0], nlohmann::json({{"rin", 10},
                                        {"name", "LAVOIE, Andre"},
                                        {"date", ""},
                                        {"relative", ""},
                                        {"match", "exact"}}));
  // The name stored in CP437 comes out as UTF-8, as JSON requires.
  EXPECT_EQ(objects[1]["name"], "LAVOIE, André");
  EXPECT_EQ(objects[1]["date"], "Born :   2 Jan  1851");
  EXPECT_EQ(objects[1]["match"], "alike");
  // The two output forms exclude each other, so asking for both is refused.
  EXPECT_EQ(run_cli({"find", "--json", "--tsv", dir.str(), "LAVOIE"}).status, 2);
}

}  // namespace
}  // namespace quillet::testing

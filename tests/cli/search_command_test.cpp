// quillet search: the note lines found, with whose notes and where, blind
// to case and accents or by a regular expression; a line that crosses a
// block boundary, empty lines counted; -c, --rin, --rins, --tsv and --json
// (read back by nlohmann's parser); the exit statuses of grep; a damaged
// chain and a database another program writes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/command_run.h"
#include "console/cp437.h"
#include "os/file_system.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

std::string cp(const char* utf8) { return console::typed_to_cp437(utf8); }

const std::string kLongLine(237, 'x');

// RIN 1's second line begins in its first block and ends in its second.
void noted(const std::string& dir) {
  PafFixture db;
  db.individual("SMITH", "John").notes({kLongLine, "Buried at Ashford, Kent"});  // 1
  db.individual("JONES", "Mary");                                                // 2, no notes
  db.individual("LAVOIE", cp("André")).notes({"Born 1851", "", cp("Witness: Jürgen Müller")});
  db.individual("BAUER", "Karl")
      .notes({"Moved to ASHFORD in 1880", "Ashford again", "Who? Unknown"});  // 4
  db.write(dir);
}

std::string found(const std::vector<std::string>& extra, const std::string& dir,
                  int* status = nullptr) {
  std::vector<std::string> args = {"search", dir};
  args.insert(args.end(), extra.begin(), extra.end());
  const CommandResult r = run_cli(args);
  if (status) *status = r.status;
  return r.out;
}

TEST(SearchCommand, FindsTheLinesAndWhoseTheyAre) {
  // The fixture's own check: the word crosses the first block's end.
  const std::vector<std::uint8_t> stream = encode_lines({kLongLine, "Buried at Ashford"});
  const std::string text(stream.begin(), stream.end());
  const std::size_t at = text.find("Ashford");
  ASSERT_LT(at, 254u);
  ASSERT_GT(at + 7, 254u);

  TempDir dir;
  noted(dir.str());
  const std::string smith = "RIN 1  SMITH, John  2: Buried at Ashford, Kent\n";
  const std::string bauer =
      "RIN 4  BAUER, Karl  1: Moved to ASHFORD in 1880\nRIN 4  BAUER, Karl  2: Ashford again\n";
  const std::string witness = "RIN 3  LAVOIE, André  3: Witness: Jürgen Müller\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{"ashford"}, 0, smith + bauer},
      {{"Jurgen"}, 0, witness},
      {{"mueller"}, 0, witness},
      {{"ANDRE"}, 1, ""},  // names are not note text
      {{"--regex", "^(born|moved) "},
       0,
       "RIN 3  LAVOIE, André  1: Born 1851\nRIN 4  BAUER, Karl  1: Moved to ASHFORD in 1880\n"},
      {{"-E", "^$"}, 0, "RIN 3  LAVOIE, André  2: \n"},
      {{"-E", "j(u|ü)rgen"}, 0, witness},
      {{"ashford", "--rin", "4"}, 0, bauer},
      {{"ashford", "--rins", "2-3"}, 1, ""},
      {{"ashford", "-c"}, 0, "RIN 1  SMITH, John  1\nRIN 4  BAUER, Karl  2\n"},
      {{"ashford", "--tsv", "--rin", "1"}, 0, "1\tSMITH, John\t2\tBuried at Ashford, Kent\n"},
      {{"nowhere"}, 1, ""},
      // No note holds a character code page 437 lacks: it is not taken
      // for the '?' it would become.
      {{"WhoŁ"}, 1, ""},
      {{"--regex", "Ł"}, 1, ""},
  };
  for (const Case& c : cases) {
    int status = -1;
    EXPECT_EQ(found(c.args, dir.str(), &status), c.out) << c.args.front();
    EXPECT_EQ(status, c.status) << c.args.front();
  }
}

TEST(SearchCommand, PrintsJsonLinesThatAParserReadsBack) {
  TempDir dir;
  noted(dir.str());
  const CommandResult r = run_cli({"search", dir.str(), "müller", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(nlohmann::json::parse(line), nlohmann::json({{"rin", 3},
                                                         {"name", "LAVOIE, André"},
                                                         {"line", 3},
                                                         {"text", "Witness: Jürgen Müller"}}));
  EXPECT_FALSE(std::getline(lines, line));
  const CommandResult counted = run_cli({"search", dir.str(), "ashford", "--json", "-c"});
  EXPECT_EQ(nlohmann::json::parse(counted.out.substr(0, counted.out.find('\n'))),
            nlohmann::json({{"rin", 1}, {"name", "SMITH, John"}, {"count", 1}}));
}

TEST(SearchCommand, RefusesWrongCommandLinesADamagedChainAndADatabaseBeingWritten) {
  TempDir dir;
  noted(dir.str());
  const std::vector<std::string> wrong[] = {
      {"search", dir.str()},
      {"search", dir.str(), "x", "--tsv", "--json"},
      {"search", dir.str(), "x", "--rin", "0"},
      {"search", dir.str(), "x", "--rin", "1", "--rins", "2"},
      {"search", dir.str(), "x", "--rin", "9"},
      {"search", dir.str(), "(", "--regex"},
      {"search", dir.file("nowhere"), "x"},
  };
  for (const auto& args : wrong) {
    const CommandResult r = run_cli(args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_TRUE(r.err.starts_with("quillet search: ")) << r.err;
  }

  // Another program's write lock: nothing is read.
  {
    const auto fs = os::make_posix_file_system(".");
    const auto writer = fs->open(dir.file("NOTES2.DAT"), os::OpenMode::read_write);
    ASSERT_TRUE(writer->try_lock());
    const CommandResult r = run_cli({"search", dir.str(), "ashford"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("is being written by another program"), std::string::npos) << r.err;
  }

  TempDir broken;
  PafFixture db;
  db.individual("SMITH", "John").notes({"Ashford"});
  db.individual("GONE", "Jo").notes_ref(900);
  db.write(broken.str());
  const CommandResult r = run_cli({"search", broken.str(), "ashford"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "RIN 1  SMITH, John  1: Ashford\n");
  EXPECT_NE(r.err.find("the notes of RIN 2 are damaged"), std::string::npos) << r.err;

  // Two individuals whose chains share a block: each chain reads whole,
  // and each is still damaged.
  TempDir shared;
  PafFixture two;
  two.individual("SMITH", "John").notes({"Ashford"});
  two.individual("SMITH", "Jane").notes_ref(1);
  two.write(shared.str());
  const CommandResult s = run_cli({"search", shared.str(), "ashford"});
  EXPECT_EQ(s.status, 2);
  EXPECT_EQ(s.out, "RIN 1  SMITH, John  1: Ashford\nRIN 2  SMITH, Jane  1: Ashford\n");
  EXPECT_NE(s.err.find("the notes of RIN 2 are damaged: block 1 is also in the notes of RIN 1"),
            std::string::npos)
      << s.err;
}

}  // namespace
}  // namespace quillet::testing

// The map of quillet add --map: what each line gives, and every kind of
// bad line refused with its line number.
#include <gtest/gtest.h>

#include "cli/text_map.h"

namespace quillet::cli {
namespace {

// Feeds maps written as string literals to parse_text_map and checks both halves of its result,
// the entries read and the problems found. The second argument is the folder that goes before a
// relative text path. Results are first flattened into plain values, so a test compares a whole
// list at once, and an extra, missing or reordered item fails it. Line numbers count from 1 and
// include header, comment and blank lines.
struct Entry {
  std::uint32_t rin;
  std::string text_path;
  std::size_t line;
  bool operator==(const Entry&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in Entry's namespace; a
// failed comparison then shows "12 maps/smith.txt @4" instead of raw bytes.
void PrintTo(const Entry& e, std::ostream* os) {
  *os << e.rin << " " << e.text_path << " @" << e.line;
}

std::vector<Entry> entries(const TextMap& m) {
  std::vector<Entry> out;
  for (const MapEntry& e : m.entries) out.push_back({e.rin, e.text_path, e.line});
  return out;
}

// Each problem as "line: text".
std::vector<std::string> problems(const TextMap& m) {
  std::vector<std::string> out;
  for (const MapProblem& p : m.problems) out.push_back(std::to_string(p.line) + ": " + p.text);
  return out;
}

TEST(TextMap, ReadsEachFormOfLine) {
  // A hex escape takes in every hex digit after it, so a name with a to f or a digit right after
  // \xBC would need the literal split there.
  const std::string map =
      "\xEF\xBB\xBFrin,file\r\n"  // a byte-order mark and a header
      "# who gets what\n"
      "\n"
      "12,smith.txt\r\n"
      " 3 , jones letters.txt \n"
      "7\tSmith, John.txt\n"
      "  # indented comment\n"
      "40,\"a \"\"quoted\"\", name.txt\"\n"
      "5,/abs/p.txt\n"
      "6,sub/J\xC3\xBCrgen.txt";  // no line end at the end
  const TextMap m = parse_text_map(map, "maps");
  EXPECT_EQ(problems(m), std::vector<std::string>{});
  EXPECT_EQ(entries(m), (std::vector<Entry>{{12, "maps/smith.txt", 4},
                                            {3, "maps/jones letters.txt", 5},
                                            {7, "maps/Smith, John.txt", 6},
                                            {40, "maps/a \"quoted\", name.txt", 8},
                                            {5, "/abs/p.txt", 9},
                                            {6, "maps/sub/J\xC3\xBCrgen.txt", 10}}));
  EXPECT_EQ(parse_text_map("1,a.txt\n", "").entries.front().text_path, "a.txt");
}

// The separator is told from the first line, a header names the columns
// in any order, and then the other columns are ignored.
TEST(TextMap, ReadsSemicolonsAndHeadersWithOtherColumns) {
  // In "4,a;b;c.txt" the comma comes first and ends the field 4, so the semicolons belong to the
  // file name.
  struct Case {
    const char* what;
    std::string map;
    std::vector<Entry> entries;
  } cases[] = {
      {"semicolons, as European spreadsheets save",
       "4;a.txt\n5;\"b;c.txt\"\n",
       {{4, "a.txt", 1}, {5, "b;c.txt", 2}}},
      {"a semicolon header", "RIN;File\n4;a,b.txt\n", {{4, "a,b.txt", 2}}},
      {"what ends the first field decides",
       "4,a;b;c.txt\n5,d;e.txt\n",
       {{4, "a;b;c.txt", 1}, {5, "d;e.txt", 2}}},
      {"a name column and the columns in another order",
       "Name,File,RIN\n\"SMITH, John\",smith.txt,4\nJONES,jones.txt,5\n",
       {{4, "smith.txt", 2}, {5, "jones.txt", 3}}},
      {"a tab header with a note column",
       "rin\tfile\tnote\n4\ta.txt\tsee census\n",
       {{4, "a.txt", 2}}},
  };
  for (const Case& c : cases) {
    const TextMap m = parse_text_map(c.map, "");
    EXPECT_EQ(problems(m), std::vector<std::string>{}) << c.what;
    EXPECT_EQ(entries(m), c.entries) << c.what;
  }
  // The header puts the file in the third column, and "4,x" ends at the second.
  EXPECT_EQ(problems(parse_text_map("rin,name,file\n4,x\n", "")),
            std::vector<std::string>{"2: it has fewer columns than the header"});
  EXPECT_EQ(problems(parse_text_map("4;a.txt;SMITH\n", "")),
            std::vector<std::string>{
                "1: it is not a RIN and a file (a file name holding a semicolon must be quoted; a "
                "first line naming the rin and file columns lets a map have others)"});
}

TEST(TextMap, RefusesBadLinesWithTheirNumbers) {
  const std::string kNotTwo =
      "it is not a RIN and a file (a file name holding a comma must be quoted; a first line "
      "naming the rin and file columns lets a map have others)";
  const std::string kNotCsv =
      "it is not CSV (a quoted field ends at its closing quote, and a quote inside it is written "
      "twice)";
  // 0 and 65536 lie just outside the accepted RINs. A second "rin,file" is read as data, since a
  // header counts only on the first line.
  struct Case {
    std::string map;
    std::string problem;
  } cases[] = {
      {"1,a.txt\n2\n", "2: " + kNotTwo},
      {"1,a.txt,b.txt\n", "1: " + kNotTwo},
      {"rin,file\nrin,file\n", "2: \"rin\" is no RIN"},
      {"0,a.txt\n", "1: \"0\" is no RIN"},
      {"65536,a.txt\n", "1: \"65536\" is no RIN"},
      {"-3,a.txt\n", "1: \"-3\" is no RIN"},
      {"2.5,a.txt\n", "1: \"2.5\" is no RIN"},
      {"1,\n", "1: it names no text file"},
      {"1,\"a.txt\n", "1: " + kNotCsv},
      {"1,\"a\"b.txt\n", "1: " + kNotCsv},
      {"1,caf\xE9.txt\n", "1: it is not UTF-8 text"},
      {"1,a\x1b[2J.txt\n", "1: it holds a control character"},
      {"# only a comment\n\n", "0: the map names no individual"},
      {"", "0: the map names no individual"},
  };
  for (const Case& c : cases) {
    const TextMap m = parse_text_map(c.map, "");
    // Comparing the whole list also proves that a map whose only line is bad does not report
    // naming no individual as well.
    EXPECT_EQ(problems(m), std::vector<std::string>{c.problem}) << c.map;
  }
}

TEST(TextMap, RefusesARinNamedTwiceAndTellsEveryProblem) {
  const TextMap m = parse_text_map("4,a.txt\n5,b.txt\nx,c.txt\n4,d.txt\n5,b.txt\n", "");
  EXPECT_EQ(problems(m), (std::vector<std::string>{
                             "3: \"x\" is no RIN",
                             "4: RIN 4 is named again (line 1 names it first)",
                             "5: RIN 5 is named again (line 2 names it first)",
                         }));
  EXPECT_EQ(m.problems_not_named, 0u);
}

// A map of many faulty lines keeps the first few problems and counts the
// rest, whatever its size.
TEST(TextMap, NamesTheFirstProblemsAndCountsTheRest) {
  std::string map = "7,a.txt\n";
  for (int i = 0; i < 30; ++i) map += "7,a.txt\n";
  const TextMap m = parse_text_map(map, "");
  ASSERT_EQ(m.problems.size(), 10u);
  EXPECT_EQ(m.problems.front().line, 2u);
  EXPECT_EQ(m.problems.back().line, 11u);
  EXPECT_EQ(m.problems.back().text, "RIN 7 is named again (line 1 names it first)");
  EXPECT_EQ(m.problems_not_named, 20u);
  EXPECT_EQ(m.entries.size(), 1u);
}

}  // namespace
}  // namespace quillet::cli

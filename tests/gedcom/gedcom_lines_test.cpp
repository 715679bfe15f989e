// GEDCOM text lines: the CONC split at the line limit, '@' doubled, and a
// note's CONT lines.
#include "gedcom/gedcom_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillet::gedcom {
namespace {

// Every line of the text must end in a newline: without one, find gives npos, and npos + 1 wraps
// to 0, so the loop would start over.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Characters of a UTF-8 line, counted as GEDCOM counts them.
std::size_t characters(const std::string& line) {
  // Continuation bytes have the form 10xxxxxx and are skipped, so the two bytes of "\xC3\xA9"
  // count once.
  std::size_t n = 0;
  for (const char c : line) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string x(std::size_t n) { return std::string(n, 'x'); }

struct SplitCase {
  const char* what;
  std::string value;
  std::vector<std::string> lines;
};

// "1 NOTE " and "2 CONC " leave 248 characters for the value.
const std::vector<SplitCase> kSplits = {
    {"fits to the last character", x(248), {"1 NOTE " + x(248)}},
    {"one word over the limit", x(249), {"1 NOTE " + x(248), "2 CONC x"}},
    {"one word over two limits", x(500), {"1 NOTE " + x(248), "2 CONC " + x(248), "2 CONC xxxx"}},
    {"a blank where the split would fall",
     x(247) + " " + x(10),
     {"1 NOTE " + x(246), "2 CONC x " + x(10)}},
    {"blanks at every split point but one",
     "ab" + std::string(246, ' ') + "c",
     {"1 NOTE a", "2 CONC b" + std::string(246, ' ') + "c"}},
    {"no split between two letters at all: the limit holds",
     x(1) + std::string(260, ' '),
     {"1 NOTE x" + std::string(247, ' '), "2 CONC " + std::string(13, ' ')}},
    {"a two-byte letter at the limit",
     x(247) + "\xC3\xA9" + "y",
     {"1 NOTE " + x(247) + "\xC3\xA9", "2 CONC y"}},
    {"a three-byte letter past the limit",
     x(248) + "\xE2\x82\xAC",
     {"1 NOTE " + x(248), "2 CONC \xE2\x82\xAC"}},
    {"@ doubled", "a@b", {"1 NOTE a@@b"}},
    {"@@ kept whole at the limit", x(247) + "@b", {"1 NOTE " + x(247), "2 CONC @@b"}},
};

// A cut with a blank on either side moves back. With 247 x, a blank and 10 x, cuts after 248 and
// 247 both touch the blank, so the first line keeps 246. A doubled '@' takes two places: after 247
// x it would need 249, so the pair moves on whole.
TEST(GedcomLines, SplitsLongValuesOnlyBetweenTwoCharactersThatAreNotBlanks) {
  for (const SplitCase& c : kSplits) {
    std::string out;
    append_note(out, 1, {c.value});
    const std::vector<std::string> got = lines_of(out);
    EXPECT_EQ(got, c.lines) << c.what;
    // The limit is in characters, not bytes: the line ending in a two-byte letter has 256 bytes
    // but 255 characters.
    for (const std::string& line : got) EXPECT_LE(characters(line), kLineLimit) << c.what;
  }
}

// An empty first line leaves a bare NOTE without a trailing blank. Of the three blanks before
// "indented", one is the separator and two belong to the text.
TEST(GedcomLines, NoteLinesBecomeContLinesWithTheirOwnConc) {
  std::string out;
  append_note(out, 1, {"", "  indented", x(250), "end"});
  EXPECT_EQ(lines_of(out),
            (std::vector<std::string>{"1 NOTE", "2 CONT   indented", "2 CONT " + x(248),
                                      "2 CONC xx", "2 CONT end"}));
}

// CONC joins without a line break, so moving the text off the NOTE line adds no empty line before
// it, as CONT would.
TEST(GedcomLines, AFirstLineBeginningWithABlankGoesOnAConcSoItsBlanksStay) {
  std::string out;
  append_note(out, 1, {"  two blanks first", "next"});
  EXPECT_EQ(lines_of(out),
            (std::vector<std::string>{"1 NOTE", "2 CONC   two blanks first", "2 CONT next"}));
}

}  // namespace
}  // namespace quillet::gedcom

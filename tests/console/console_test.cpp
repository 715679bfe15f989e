/*
 * Drives a Console over a MemoryTerminal, which takes queued keys in place of a keyboard, and
 * checks what lands in the grid, the cursor and the colour. Rows and columns count from 1. Keys
 * must be queued before the call that reads them, since a read that runs out of them throws. Tests
 * that loop over input cases build a new terminal and console for each, so no cursor or colour
 * carries over.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "console/memory_terminal.h"

namespace quillet::console {
namespace {

struct ConsoleTest : ::testing::Test {
  MemoryTerminal term;
  // Must stay below term: members are built in the order they are declared, and this one is built
  // from term.
  Console con{term};
  Key last;
};

TEST_F(ConsoleTest, TabToLeftOfCursorStartsANewRow) {
  con.place_cursor(3, 1);
  con.put_text(std::string(40, 'x'));
  // The 40 characters leave the cursor in column 41, already past 10, so the text starts in column
  // 10 of row 4, after nine blanks.
  con.tab_to(10);
  con.put_text("next");
  EXPECT_EQ(con.grid().row_trimmed(4), std::string(9, ' ') + "next");
}

// A number on the screens: a blank or '-', the digits of a whole number,
// or up to seven significant digits of any other, and a blank.
TEST_F(ConsoleTest, NumbersShowAsTheScreensWriteThem) {
  // The edges matter here: fifteen nines still show whole while 1e15 takes an exponent, and
  // 1234567.5 rounds to seven digits while 12345678.5 no longer fits them. Negative zero shows no
  // sign.
  const struct {
    double value;
    const char* shown;
  } cases[] = {
      {0, " 0 "},
      {-0.0, " 0 "},
      {1, " 1 "},
      {12, " 12 "},
      {65535, " 65535 "},
      {-3, "-3 "},
      {1e6, " 1000000 "},
      {999999999999999, " 999999999999999 "},
      {1e15, " 1e+15 "},
      {1.5, " 1.5 "},
      {-2.25, "-2.25 "},
      {0.1, " 0.1 "},
      {1e-5, " 1e-05 "},
      {123456.75, " 123456.8 "},
      {1234567.5, " 1234568 "},
      {12345678.5, " 1.234568e+07 "},
      {std::numeric_limits<double>::infinity(), " inf "},
      {-std::numeric_limits<double>::infinity(), "-inf "},
      {std::nan(""), " nan "},
  };
  for (const auto& c : cases) {
    con.place_cursor(5, 1);
    con.put_number(c.value);
    // The bar keeps the number's trailing blank in the comparison, as row_trimmed drops blanks at
    // the end of a row.
    con.put_text("|");
    EXPECT_EQ(con.grid().row_trimmed(5), std::string(c.shown) + "|") << c.value;
    // The row is used again, and a shorter number would leave the tail of a longer one behind it.
    con.erase_span(5, 1, 80);
  }
}

TEST_F(ConsoleTest, KeyPromptColoursKeyLettersBright) {
  con.place_cursor(12, 26);
  // The second and fourth pieces are the key letters: "<" falls in column 26, so the bright "R" is
  // in 27.
  con.show_key_prompt({"<", "R", ">e-enter or <", "Q", ">uit ?"}, true);
  EXPECT_EQ(con.grid().row_trimmed(12), std::string(25, ' ') + "<R>e-enter or <Q>uit ?");
  EXPECT_EQ(con.grid().at(12, 26).colour, kPlain);
  EXPECT_EQ(con.grid().at(12, 27).colour, kBright);
  EXPECT_EQ(con.grid().at(12, 28).colour, kPlain);
  EXPECT_EQ(con.colour(), kPlain);
  EXPECT_EQ(con.row(), 13);
}

TEST_F(ConsoleTest, ChooseKeyIgnoresKeysOutsideTheSetAndScanKeys) {
  term.press(scan_key(scan::kUp));
  term.type("xQ");
  // The result is the key's place in the set counted from 1, so "Q" in "RrQq" gives 3; the keys
  // passed over sound no tone.
  EXPECT_EQ(con.choose_key("RrQq", last), 3);
  EXPECT_EQ(last, "Q");
  EXPECT_EQ(term.tones(), 0);
}

TEST_F(ConsoleTest, ReadLineEchoesAtTheCursorInTheColoursInEffect) {
  struct Case {
    const char* what;
    int fg;
    std::uint8_t colour;
  };
  const Case cases[] = {{"white", kWhite, kPlain}, {"bright", kBrightWhite, kBright}};
  for (const auto& c : cases) {
    MemoryTerminal keys;
    Console line{keys};
    line.set_colours(c.fg, kBlack);
    line.place_cursor(4, 1);
    // The backspace takes back the X and the 4 replaces it, leaving seven characters and the
    // cursor in column 8. The comma does not end the entry.
    keys.type("12-20,X\b4\r");
    EXPECT_EQ(line.read_line(), "12-20,4") << c.what;
    EXPECT_EQ(line.grid().row_trimmed(4), "12-20,4") << c.what;
    for (int col = 1; col <= 7; ++col) EXPECT_EQ(line.grid().at(4, col).colour, c.colour) << c.what;
    EXPECT_EQ(line.colour(), c.colour) << c.what;  // left as they were
    EXPECT_EQ(line.row(), 4) << c.what;
    EXPECT_EQ(line.col(), 8) << c.what;
  }
}

TEST_F(ConsoleTest, ReadFieldStillEchoesBrightAndLeavesItSo) {
  con.place_cursor(7, 30);
  const EntryField field = con.record_field();
  // Moving away first shows that read_field goes back to the recorded place, not to the cursor.
  con.place_cursor(1, 1);
  term.type("PAF\r");
  EXPECT_EQ(con.read_field(field), "PAF");
  EXPECT_EQ(con.grid().at(7, 30).colour, kBright);
  EXPECT_EQ(con.colour(), kBright);
}

// A character typed in UTF-8 is one key of its bytes. A name keeps its
// code page 437 form; a location keeps the bytes as typed and shows each
// character as code page 437 (or '?'). Backspace takes a whole character.
TEST_F(ConsoleTest, UnicodeKeysBecomeCodePage437InNamesAndStayAsTypedInPaths) {
  struct Case {
    bool path;
    std::vector<Key> keys;
    std::string returned;
    std::string shown;
  };
  // The euro sign has no code page 437 form, so a name drops it, while a path keeps its three
  // bytes and shows "?". That literal is split before "b" because a hex escape would take the
  // letter as another digit.
  const Case cases[] = {
      {false, {"d", "\xc3\xa4", "t"}, "d\x84t", "d\x84t"},
      {true, {"d", "\xc3\xa4", "t"}, "d\xc3\xa4t", "d\x84t"},
      {false, {"a", "\xe2\x82\xac", "b"}, "ab", "ab"},  // no code page 437 form
      {true,
       {"a", "\xe2\x82\xac", "b"},
       "a\xe2\x82\xac"
       "b",
       "a?b"},
      {true, {"a", "\xc3\xa4", "\b", "b"}, "ab", "ab"},
      {true, {"\x84"}, "\x84", "\x84"},  // a byte from a terminal without UTF-8
  };
  for (const Case& c : cases) {
    MemoryTerminal t;
    Console console(t);
    // Each string is queued as one key, so the two bytes of \xc3\xa4 arrive together.
    for (const Key& k : c.keys) t.press(k);
    t.press("\r");
    const EntryField field{3, 47};
    const std::string got = c.path ? console.read_path_field(field) : console.read_field(field);
    EXPECT_EQ(got, c.returned) << c.returned;
    EXPECT_EQ(console.grid().row_trimmed(3), std::string(46, ' ') + c.shown) << c.returned;
  }
}

TEST_F(ConsoleTest, ReadLineAfterAWriteThatEndedInColumn80StartsOnTheNextRow) {
  con.place_cursor(3, 1);
  con.put_text(std::string(kCols, 'x'));
  term.type("5\r");
  EXPECT_EQ(con.read_line(), "5");
  EXPECT_EQ(con.grid().row_trimmed(4), "5");
}

TEST_F(ConsoleTest, RunningOutOfKeysFailsWithTheScreen) {
  con.put_text("waiting");
  // With no key queued the wait throws instead of hanging, so a test that queues too few keys
  // fails at once.
  EXPECT_THROW(con.wait_any_key(last), ScriptExhausted);
}

}  // namespace
}  // namespace quillet::console

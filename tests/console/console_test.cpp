#include "console/console.h"

#include <gtest/gtest.h>

#include "console/memory_terminal.h"

namespace quillet::console {
namespace {

struct ConsoleTest : ::testing::Test {
  MemoryTerminal term;
  Console con{term};
  Key last;
};

TEST_F(ConsoleTest, TabToLeftOfCursorStartsANewRow) {
  con.place_cursor(3, 1);
  con.put_text(std::string(40, 'x'));
  con.tab_to(10);
  con.put_text("next");
  EXPECT_EQ(con.grid().row_trimmed(4), std::string(9, ' ') + "next");
}

TEST_F(ConsoleTest, KeyPromptColoursKeyLettersBright) {
  con.place_cursor(12, 26);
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
  EXPECT_EQ(con.choose_key("RrQq", last), 3);
  EXPECT_EQ(last, "Q");
  EXPECT_EQ(term.tones(), 0);
}

TEST_F(ConsoleTest, RunningOutOfKeysFailsWithTheScreen) {
  con.put_text("waiting");
  EXPECT_THROW(con.wait_any_key(last), ScriptExhausted);
}

}  // namespace
}  // namespace quillet::console

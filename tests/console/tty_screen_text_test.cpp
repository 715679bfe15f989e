// The last screen as it is left on the terminal after the program ends.
#include "console/internal/tty_screen_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace quillet::console {
namespace {

void put(Grid& g, int row, int col, std::string_view text) {
  for (char c : text) g.at(row, col++) = Cell{static_cast<std::uint8_t>(c), kPlain};
}

std::string render(const Grid& g) {
  std::array<char, kScreenTextMax> buf{};
  return std::string(buf.data(), render_screen_text(g, buf));
}

TEST(ScreenText, RowsWithoutTrailingBlanksOrTrailingEmptyRows) {
  Grid g;
  put(g, 2, 34, "* TERMINATED *");
  put(g, 5, 11, "You have just used");
  EXPECT_EQ(render(g), "\r\n" + std::string(33, ' ') + "* TERMINATED *\r\n\r\n\r\n" +
                           std::string(10, ' ') + "You have just used\r\n");
}

TEST(ScreenText, BlankScreenGivesNothing) {
  Grid g;
  g.at(3, 5) = Cell{0, kPlain};  // a NUL cell shows as a blank
  EXPECT_EQ(render(g), "");
}

TEST(ScreenText, CodePage437AsUtf8) {
  Grid g;
  put(g, 1, 1, "\x82\xb0\x01");
  EXPECT_EQ(render(g), "\xc3\xa9\xe2\x96\x91\xe2\x98\xba\r\n");
}

TEST(ScreenText, FullScreenOfWideCharactersFits) {
  Grid g;
  for (int r = 1; r <= kRows; ++r) put(g, r, 1, std::string(kCols, '\xdb'));  // full block, 3 bytes
  const std::string text = render(g);
  EXPECT_EQ(text.size(), static_cast<std::size_t>(kRows * (kCols * 3 + 2)));
  EXPECT_EQ(text.substr(text.size() - 5), "\xe2\x96\x88\r\n");
}

// Bright cells stay bright on the terminal the program leaves: each run of
// them is put between the terminal's bold and plain strings, blanks inside
// a run included, and no row ends bold.
TEST(ScreenText, BrightTextBetweenTheStyleStrings) {
  Grid g;
  put(g, 2, 3, "* TERMINATED *");
  for (int c = 3; c < 3 + 14; ++c) g.at(2, c).colour = kBright;
  put(g, 3, 1, "<R>e");
  g.at(3, 2).colour = kBright;
  g.at(4, 1) = Cell{'x', kBright};
  g.at(4, 2) = Cell{' ', kBright};  // a trailing bright blank is left out
  std::array<char, kScreenTextMax> buf{};
  const std::string text(buf.data(), render_screen_text(g, buf, {"<b>", "</b>"}));
  EXPECT_EQ(text, "\r\n  <b>* TERMINATED *</b>\r\n<<b>R</b>>e\r\n<b>x</b>\r\n");
}

TEST(ScreenText, StopsAtTheEndOfTheBuffer) {
  Grid g;
  put(g, 1, 1, "ABCDEF");
  std::array<char, 4> small{};
  EXPECT_EQ(render_screen_text(g, small), 4u);
  EXPECT_EQ(std::string(small.data(), 4), "ABCD");
}

}  // namespace
}  // namespace quillet::console

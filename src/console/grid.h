// The 80 x 25 text screen as cells of (byte, colour). The bytes are PC code
// page 437; a colour packs foreground (low nibble) and background (high
// nibble). The console draws into a Grid; backends only display it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quillet::console {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

inline constexpr std::uint8_t kWhite = 7;
inline constexpr std::uint8_t kBrightWhite = 15;
inline constexpr std::uint8_t kBlack = 0;

constexpr std::uint8_t pack_colour(int fg, int bg) {
  return static_cast<std::uint8_t>(((bg & 0x7) << 4) | (fg & 0xf));
}
inline constexpr std::uint8_t kPlain = pack_colour(kWhite, kBlack);
inline constexpr std::uint8_t kBright = pack_colour(kBrightWhite, kBlack);

struct Cell {
  std::uint8_t byte = ' ';
  std::uint8_t colour = kPlain;
  bool operator==(const Cell&) const = default;
};

class Grid {
 public:
  // Rows and columns count from 1, as on screen. REQUIRES: in range.
  Cell& at(int row, int col) { return cells_[row - 1][col - 1]; }
  const Cell& at(int row, int col) const { return cells_[row - 1][col - 1]; }

  void clear();
  void scroll_up();  // drops row 1, adds a blank row 25

  // Row as bytes, trailing blanks kept (80 bytes).
  std::string row_text(int row) const;
  // Row with trailing blanks removed: convenient in tests.
  std::string row_trimmed(int row) const;
  // Whole screen, one trimmed row a line; for failure messages.
  std::string dump() const;

 private:
  std::array<std::array<Cell, kCols>, kRows> cells_{};
};

}  // namespace quillet::console

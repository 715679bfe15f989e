/*
 * Clears, scrolls and reads out the cells; rows given by callers count from 1, the array from 0.
 */
#include "console/grid.h"

namespace quillet::console {

void Grid::clear() {
  for (auto& row : cells_) row.fill(Cell{});
}

void Grid::scroll_up() {
  // Runs from the top down, so that each row is copied before it is overwritten.
  for (int r = 0; r + 1 < kRows; ++r) cells_[r] = cells_[r + 1];
  cells_[kRows - 1].fill(Cell{});
}

std::string Grid::row_text(int row) const {
  std::string s;
  s.reserve(kCols);
  for (const Cell& c : cells_[row - 1]) s.push_back(static_cast<char>(c.byte));
  return s;
}

std::string Grid::row_trimmed(int row) const {
  std::string s = row_text(row);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string Grid::dump() const {
  std::string out;
  for (int r = 1; r <= kRows; ++r) {
    // The blank before one-digit numbers keeps the bars aligned.
    out += (r < 10 ? " " : "") + std::to_string(r) + "|" + row_trimmed(r) + "\n";
  }
  return out;
}

}  // namespace quillet::console

// A program over the terminal backend alone that draws random screens for
// the drawing test: from the seed in DRAW_PROBE_SEED it changes the grid
// and the cursor a few times a step, showing each change, one step for
// each key read; it sounds the tone at the start of every step, when all
// that was shown is drawn, and ends on "q".
//
// With DRAW_PROBE_MODE=full it makes the backend forget what it has
// drawn after every step, as after a resize, so that the next step starts
// with a full redraw: the picture to hold the changed-cells drawing to.
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

#include "console/grid.h"
#include "console/tty_terminal.h"

namespace {

using quillet::console::Cell;
using quillet::console::Grid;
using quillet::console::kCols;
using quillet::console::kRows;

int below(std::mt19937& rng, int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

// Mostly the two colours the screens use, now and then any other, whose
// background and other bits the backend must treat the same either way.
std::uint8_t colour(std::mt19937& rng) {
  switch (below(rng, 4)) {
    case 0: return quillet::console::kPlain;
    case 1: return quillet::console::kBright;
    default: return static_cast<std::uint8_t>(below(rng, 256));
  }
}

// Letters and blanks mostly, so that runs of equal cells come about;
// sometimes any byte of code page 437, control and line-drawing ones too.
std::uint8_t byte(std::mt19937& rng) {
  if (below(rng, 4) == 0) return static_cast<std::uint8_t>(below(rng, 256));
  static const char kCommon[] = "  aAbB*-";
  return static_cast<std::uint8_t>(kCommon[below(rng, sizeof kCommon - 1)]);
}

struct Cursor {
  int row = 1;
  int col = 1;
};

// One change: a run of cells written, a stretch of a row recoloured with
// its bytes kept, a rectangle blanked, the whole grid cleared, or the
// cursor moved (column 81 too, as after a write that fills a row).
void change(Grid& g, Cursor& cursor, std::mt19937& rng) {
  const int row = 1 + below(rng, kRows);
  const int col = 1 + below(rng, kCols);
  const int len = 1 + below(rng, kCols - col + 1);
  switch (below(rng, 10)) {
    case 0: g.clear(); break;
    case 1: {
      const int rows = 1 + below(rng, kRows - row + 1);
      for (int r = row; r < row + rows; ++r) {
        for (int c = col; c < col + len; ++c) g.at(r, c) = Cell{};
      }
      break;
    }
    case 2:
    case 3: {
      const std::uint8_t paint = colour(rng);
      for (int c = col; c < col + len; ++c) g.at(row, c).colour = paint;
      break;
    }
    case 4: cursor = {row, 1 + below(rng, kCols + 1)}; break;
    default: {
      const std::uint8_t paint = colour(rng);
      for (int c = col; c < col + len; ++c) g.at(row, c) = Cell{byte(rng), paint};
      cursor = {row, col + len};
    }
  }
}

unsigned seed_from_environment() {
  const char* seed = std::getenv("DRAW_PROBE_SEED");
  return seed != nullptr ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 1U;
}

}  // namespace

int main() {
  try {
    const char* mode = std::getenv("DRAW_PROBE_MODE");
    const bool full = mode != nullptr && std::string(mode) == "full";
    std::mt19937 rng(seed_from_environment());
    quillet::console::TtyTerminal terminal;
    Grid grid;
    Cursor cursor;
    for (;;) {
      if (terminal.read_key() == "q") break;
      terminal.tone();
      const int changes = 1 + below(rng, 4);
      for (int i = 0; i < changes; ++i) {
        change(grid, cursor, rng);
        terminal.show(grid, cursor.row, cursor.col);
      }
      // The backend takes a change of size as the next thing it reads:
      // it forgets what it drew and draws everything again.
      if (full) raise(SIGWINCH);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "draw_probe: %s\n", e.what());
    return 1;
  }
  return 0;
}

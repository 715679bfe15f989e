// The last screen as plain text, for the terminal the program leaves: when
// the program ends its final screen (the TERMINATED lines, say) stays
// readable above the shell prompt. It is rendered ahead of time, into a
// fixed buffer and without allocating, so that a signal handler can write
// it out as it stands.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "console/grid.h"

namespace quillet::console {

// The terminal's strings that start and end bold text ("bold" and "sgr0"),
// each at most kStyleMax bytes; empty ones give plain text.
inline constexpr std::size_t kStyleMax = 32;
struct TextStyle {
  std::string_view bright_on;
  std::string_view bright_off;
};

// Room for every row at three UTF-8 bytes and a style change a cell, an
// end of bold and CR LF.
inline constexpr std::size_t kScreenTextMax = kRows * (kCols * (3 + kStyleMax) + kStyleMax + 2);

// Writes the rows of `grid` as UTF-8 (code page 437 bytes as the
// characters they show), each ended by CR LF, with bright cells between
// `style`'s strings, so that a bright title stays bright. Trailing blanks
// of a row and trailing empty rows are left out, so a blank screen gives
// nothing; no row ends in bold. Returns the number of bytes written,
// never more than out.size().
std::size_t render_screen_text(const Grid& grid, std::span<char> out, TextStyle style = {});

}  // namespace quillet::console

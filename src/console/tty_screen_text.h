// The last screen as plain text, for the terminal the program leaves: when
// the program ends its final screen (the TERMINATED lines, say) stays
// readable above the shell prompt. It is rendered ahead of time, into a
// fixed buffer and without allocating, so that a signal handler can write
// it out as it stands.
#pragma once

#include <cstddef>
#include <span>

#include "console/grid.h"

namespace quillet::console {

// Room for every row at three UTF-8 bytes a cell plus CR LF.
inline constexpr std::size_t kScreenTextMax = kRows * (kCols * 3 + 2);

// Writes the rows of `grid` as UTF-8 (code page 437 bytes as the
// characters they show), each ended by CR LF. Trailing blanks of a row and
// trailing empty rows are left out, so a blank screen gives nothing.
// Returns the number of bytes written, never more than out.size().
std::size_t render_screen_text(const Grid& grid, std::span<char> out);

}  // namespace quillet::console

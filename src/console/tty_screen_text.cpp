#include "console/internal/tty_screen_text.h"

#include "console/cp437.h"
#include "unicode/utf8.h"

namespace quillet::console {
namespace {

// Bytes that show as an empty cell.
bool blank(std::uint8_t byte) { return byte == ' ' || byte == 0; }

// Appends the UTF-8 form of `cp` if it fits; false when it does not.
bool put_utf8(char32_t cp, std::span<char> out, std::size_t& n) {
  unicode::Utf8Bytes bytes;
  const std::size_t len = unicode::encode_utf8(cp, bytes);
  if (out.size() - n < len) return false;
  for (std::size_t i = 0; i < len; ++i) out[n++] = bytes[i];
  return true;
}

int used_width(const Grid& grid, int row) {
  int width = kCols;
  while (width > 0 && blank(grid.at(row, width).byte)) --width;
  return width;
}

bool put_string(std::string_view text, std::span<char> out, std::size_t& n) {
  if (out.size() - n < text.size()) return false;
  for (char c : text) out[n++] = c;
  return true;
}

// Row `row` and its line end, from out[n] on; false when `out` is full.
bool put_row(const Grid& grid, int row, std::span<char> out, std::size_t& n, TextStyle style) {
  const int width = used_width(grid, row);
  bool bright = false;
  for (int col = 1; col <= width; ++col) {
    const Cell& cell = grid.at(row, col);
    // A blank shows the same either way; only text changes the style.
    const bool want = (cell.colour & 0x08) != 0 && !blank(cell.byte);
    if (want != bright && !(blank(cell.byte) && bright)) {
      if (!put_string(want ? style.bright_on : style.bright_off, out, n)) return false;
      bright = want;
    }
    if (!put_utf8(cp437_to_unicode(cell.byte), out, n)) return false;
  }
  if (bright && !put_string(style.bright_off, out, n)) return false;
  if (out.size() - n < 2) return false;
  out[n++] = '\r';
  out[n++] = '\n';
  return true;
}

}  // namespace

std::size_t render_screen_text(const Grid& grid, std::span<char> out, TextStyle style) {
  int last_row = kRows;
  while (last_row > 0 && used_width(grid, last_row) == 0) --last_row;

  std::size_t n = 0;
  for (int row = 1; row <= last_row; ++row) {
    if (!put_row(grid, row, out, n, style)) return n;
  }
  return n;
}

}  // namespace quillet::console

#include "console/console.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "console/cp437.h"

namespace quillet::console {
namespace {

// A line entry as typed so far.
struct Entry {
  std::string text;                // what the entry returns
  std::string shown;               // one code page 437 byte per character typed
  std::vector<std::size_t> sizes;  // bytes of `text` per character, for Backspace
};

// Backspace: takes the last character off. Returns whether there was one.
bool erase_last(Entry& e) {
  if (e.sizes.empty()) return false;
  e.text.resize(e.text.size() - e.sizes.back());
  e.sizes.pop_back();
  e.shown.pop_back();
  return true;
}

// Adds a typed character while the entry holds fewer than `max_length`.
// One typed in UTF-8 (see key_decoder.h) is kept as typed when
// `keep_typed` (shown as '?' if code page 437 has no such character), else
// kept as its code page 437 byte or refused. Returns whether it was added.
bool add_typed(Entry& e, const Key& key, std::size_t max_length, bool keep_typed) {
  if (e.shown.size() >= max_length) return false;
  const auto c = static_cast<std::uint8_t>(key[0]);
  if (key.size() > 1) {
    const std::uint8_t byte = utf8_to_cp437(key);
    if (keep_typed) {
      e.text += key;
      e.sizes.push_back(key.size());
      e.shown.push_back(static_cast<char>(byte != 0 ? byte : '?'));
      return true;
    }
    if (byte == 0) return false;
    e.text.push_back(static_cast<char>(byte));
    e.sizes.push_back(1);
    e.shown.push_back(static_cast<char>(byte));
    return true;
  }
  if (c < 32) return false;
  e.text.push_back(static_cast<char>(c));
  e.sizes.push_back(1);
  e.shown.push_back(static_cast<char>(c));
  return true;
}

}  // namespace

void Console::clear_screen() {
  grid_.clear();
  row_ = 1;
  col_ = 1;
}

void Console::place_cursor(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
}

void Console::set_colours(int fg, int bg) { colour_ = pack_colour(fg, bg); }

void Console::next_row() {
  col_ = 1;
  if (row_ == kRows) {
    grid_.scroll_up();
  } else {
    ++row_;
  }
}

void Console::put_byte(std::uint8_t byte) {
  if (col_ > kCols) next_row();
  grid_.at(row_, col_) = Cell{byte, colour_};
  ++col_;
}

void Console::put_text(std::string_view text) {
  for (char c : text) put_byte(static_cast<std::uint8_t>(c));
}

void Console::put_line(std::string_view text) {
  put_text(text);
  next_row();
}

void Console::tab_to(int col) {
  if (col_ > col) next_row();
  while (col_ < col) put_byte(' ');
}

void Console::erase_span(int row, int col, int count) {
  place_cursor(row, col);
  for (int i = 0; i < count && col_ <= kCols; ++i) put_byte(' ');
  row_ = row;
  next_row();
}

// The screens show a RIN on every line a run reads, so the digits come
// from to_chars (as printf's "%.0f" and "%.7g" would write them, but
// without a format string to parse or a locale to consult).
void Console::put_number(double value) {
  char digits[32];
  const double size = std::fabs(value);
  const std::to_chars_result r =
      size == std::floor(size) && size < 1e15
          ? std::to_chars(std::begin(digits), std::end(digits), static_cast<std::int64_t>(size))
          : std::to_chars(std::begin(digits), std::end(digits), size, std::chars_format::general,
                          7);
  put_text(value < 0 ? "-" : " ");
  put_text(std::string_view(digits, r.ptr));
  put_text(" ");
}

void Console::show_key_prompt(std::initializer_list<std::string_view> pieces, bool end_line) {
  bool key = false;
  for (std::string_view piece : pieces) {
    colour_ = key ? kBright : kPlain;
    put_text(piece);
    key = !key;
  }
  colour_ = kPlain;
  if (end_line) next_row();
}

// The field shows as much of the entry as fits up to column 80: while
// typing its tail (so the cursor stays beside what is typed), afterwards
// its head.
void Console::draw_entry(EntryField field, const std::string& text, bool head) {
  const int width = kCols - field.col + 1;
  const int room = head ? width : width - 1;  // keep a cell for the cursor
  std::string_view shown(text);
  if (static_cast<int>(shown.size()) > room) {
    shown = head ? shown.substr(0, room) : shown.substr(shown.size() - room);
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    grid_.at(field.row, field.col + static_cast<int>(i)) =
        Cell{static_cast<std::uint8_t>(shown[i]), colour_};
  }
  row_ = field.row;
  col_ = field.col + static_cast<int>(shown.size());
}

std::string Console::read_field(EntryField field) {
  place_cursor(field.row, field.col);
  colour_ = kBright;
  return read_entry(field, kMaxEntry, false);
}

std::string Console::read_path_field(EntryField field) {
  place_cursor(field.row, field.col);
  colour_ = kBright;
  return read_entry(field, kMaxEntry, true);
}

std::string Console::read_line() {
  if (col_ > kCols) next_row();  // a write that ended in column 80 wraps first
  return read_entry(record_field(), kMaxLineEntry, false);
}

std::string Console::read_entry(EntryField field, std::size_t max_length, bool keep_typed) {
  Entry entry;
  std::size_t drawn = 0;  // longest text drawn, so that erased cells go blank
  for (;;) {
    Key key = read_key();
    if (is_scan_key(key) || key.empty()) continue;
    const auto c = static_cast<std::uint8_t>(key[0]);
    if (c == '\r' || c == '\n') break;
    const bool changed = (c == '\b' || c == 0x7f) ? erase_last(entry)
                                                  : add_typed(entry, key, max_length, keep_typed);
    if (!changed) continue;
    const std::string& shown = entry.shown;
    // Blank what a longer entry left behind, then draw the tail.
    const int width = kCols - field.col + 1;
    for (std::size_t i = shown.size(); i < drawn && static_cast<int>(i) < width; ++i) {
      grid_.at(field.row, field.col + static_cast<int>(i)) = Cell{' ', colour_};
    }
    drawn = std::max(drawn, shown.size());
    draw_entry(field, shown, false);
  }
  draw_entry(field, entry.shown, true);
  return entry.text;
}

Key Console::read_key() {
  refresh();
  return terminal_.read_key();
}

Key Console::wait_any_key(Key& last_key) {
  last_key = read_key();
  return last_key;
}

int Console::choose_key(std::string_view accepted, Key& last_key) {
  for (;;) {
    const Key key = wait_any_key(last_key);
    if (key.size() != 1) continue;
    const auto pos = accepted.find(key[0]);
    if (pos != std::string_view::npos) return static_cast<int>(pos) + 1;
  }
}

void Console::warning_tone() {
  refresh();
  terminal_.tone();
}

void Console::refresh() { terminal_.show(grid_, row_, col_); }

}  // namespace quillet::console

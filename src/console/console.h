// The console operations that every screen is built from: an 80 x 25 grid
// with a cursor and the colours in effect, drawn DOS-style, over a Terminal
// backend that only displays it and reads keys.
//
// Positions are (row, column) from (1, 1). Writing past column 80 wraps to
// the next row and writing below row 25 scrolls, as a PC text screen does;
// right after a write that ends in column 80 the cursor stands at column 81
// until the next write or move.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "console/grid.h"
#include "console/key.h"
#include "console/terminal.h"

namespace quillet::console {

struct EntryField {
  int row = 0;
  int col = 0;
  bool operator==(const EntryField&) const = default;
};

// The longest line read_field accepts; further printable keys are ignored.
inline constexpr std::size_t kMaxEntry = 255;
// The longest line read_line accepts: a list of 200 numbers, five digits
// each, with a separator and a blank around each one still fits.
inline constexpr std::size_t kMaxLineEntry = 2048;

class Console {
 public:
  explicit Console(Terminal& terminal) : terminal_(terminal) {}

  void clear_screen();
  void place_cursor(int row, int col);
  void set_colours(int fg, int bg);
  void put_text(std::string_view text);
  void put_line(std::string_view text = {});
  void tab_to(int col);
  void erase_span(int row, int col, int count);
  // A field and everything after it on its row, so that nothing of a
  // longer entry typed before stays beside the next one.
  void erase_field(EntryField field) { erase_span(field.row, field.col, kCols - field.col + 1); }
  EntryField record_field() const { return {row_, col_}; }
  // A typed name or number: a character typed in UTF-8 comes back as its
  // code page 437 byte (as PAF's names hold them) and is dropped where
  // code page 437 has none.
  std::string read_field(EntryField field);
  // A typed location: the bytes come back exactly as typed (UTF-8 on a
  // UTF-8 terminal), to be used as a path; the field shows each character
  // as its code page 437 byte, or '?' where code page 437 has none.
  std::string read_path_field(EntryField field);
  // The same line entry at the cursor, echoed in the colours in effect and
  // leaving them so: for an entry without a label or a bright echo.
  std::string read_line();

  // Writes a number as the screens do: a blank (or '-'), digits, a blank.
  void put_number(double value);

  // Pieces alternate plain text and key letters, starting with plain text:
  // {"<", "R", ">e-enter or <", "Q", ">uit ?"}. Key letters are bright,
  // plain pieces white; the colours are 7 on 0 afterwards.
  void show_key_prompt(std::initializer_list<std::string_view> pieces, bool end_line);

  // Waits for a key and stores it in last_key (the caller's ProgramState).
  Key wait_any_key(Key& last_key);
  // Waits until a one-character key that occurs in `accepted` is pressed;
  // returns its position in `accepted`, from 1. Every key is stored in
  // last_key as it is read.
  int choose_key(std::string_view accepted, Key& last_key);
  // A key wait that leaves every state alone (the note-limit screen).
  Key read_key();

  void warning_tone();

  // The lines left in the terminal below the last screen when the program
  // ends, Ctrl-C included (see Terminal::set_exit_note); empty for none.
  void set_exit_note(std::string_view note) { terminal_.set_exit_note(note); }

  // Shows the grid now; screens call it where work follows without a key
  // wait, so that progress is seen.
  void refresh();

  const Grid& grid() const { return grid_; }
  int row() const { return row_; }
  int col() const { return col_; }
  std::uint8_t colour() const { return colour_; }

 private:
  void put_byte(std::uint8_t byte);
  void next_row();
  void draw_entry(EntryField field, const std::string& text, bool head);
  std::string read_entry(EntryField field, std::size_t max_length, bool keep_typed);

  Terminal& terminal_;
  Grid grid_;
  int row_ = 1;
  int col_ = 1;
  std::uint8_t colour_ = kPlain;
};

}  // namespace quillet::console

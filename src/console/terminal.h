// The backend under the console: something that shows a Grid, delivers key
// presses and sounds the tone. The terminal backend does this with
// ncursesw; the memory backend (tests) keeps a scripted key queue and a
// log of tones. All drawing logic lives in Console, so both show the same.
#pragma once

#include "console/grid.h"
#include "console/key.h"

#include <cstddef>
#include <string_view>

namespace quillet::console {

// The most an exit note holds (see Terminal::set_exit_note); a longer one
// is cut.
inline constexpr std::size_t kExitNoteMax = 16384;

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Brings the display up to date with the grid and puts the cursor at
  // (row, col); col may be 81 right after a write that filled a row.
  virtual void show(const Grid& grid, int row, int col) = 0;

  // Blocks until a key is pressed. Keys typed earlier are delivered first.
  virtual Key read_key() = 0;

  virtual void tone() = 0;

  // The lines to leave in the terminal below the last screen when the
  // program ends, however it ends (Ctrl-C included), separated by '\n';
  // empty for none. Replaces the note kept before.
  virtual void set_exit_note(std::string_view note) = 0;
};

}  // namespace quillet::console

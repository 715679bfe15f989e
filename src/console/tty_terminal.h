// The terminal backend: the console's 80 x 25 grid drawn with ncursesw in
// the top-left corner of the user's terminal, keys read unechoed one at a
// time (nothing typed ahead is thrown away), the tone as the terminal bell.
//
// Colour 7 shows as normal white and 15 as bold bright white, both on
// black; each code page 437 byte shows as its Unicode character. A
// terminal smaller than 80 x 25 shows only a line asking for that size,
// until it is resized; keys typed meanwhile are dropped, so that they
// answer no prompt the user has not seen (keys typed ahead while the
// terminal was large enough are kept).
//
// Only the cells that changed since the last draw are handed to curses,
// and draws are paced (refresh_pacer.h): a run that refreshes its progress
// line thousands of times costs a few dozen draws. Whatever is not drawn
// yet is drawn before a key is awaited, before the tone and on close.
//
// The terminal is given back as it was on every way out (see
// tty_restore.h), and the last screen drawn is printed on it, so that it
// stays readable above the shell prompt.
#pragma once

#include <deque>
#include <stdexcept>

#include "console/grid.h"
#include "console/key_decoder.h"
#include "console/refresh_pacer.h"
#include "console/terminal.h"

struct pollfd;

struct screen;  // ncurses' SCREEN

namespace quillet::console {

class TtyTerminal final : public Terminal {
 public:
  // Takes over the process's terminal (standard input and output). Throws
  // std::runtime_error when there is no terminal or it cannot be used.
  // REQUIRES: at most one at a time.
  TtyTerminal();
  ~TtyTerminal() override;
  TtyTerminal(const TtyTerminal&) = delete;
  TtyTerminal& operator=(const TtyTerminal&) = delete;

  void show(const Grid& grid, int row, int col) override;
  // Throws std::runtime_error when the terminal gives no more input.
  Key read_key() override;
  void tone() override;
  void set_exit_note(std::string_view line) override;

  // Leaves curses mode, gives the terminal back and prints the last screen
  // shown. The destructor does it too; a second call does nothing.
  void close();

 private:
  bool fits() const;
  // Draws the grid if it changed since the last draw.
  void catch_up();
  void present();
  void draw();
  void draw_size_message();
  // The window's new size taken over and the screen drawn again for it.
  void take_new_size();
  // Looks for input or a change of size without waiting; when none is
  // there, brings the screen up to date, sets `waited` and waits for them.
  // poll()'s result.
  // REQUIRES: fds holds the input and the size-change pipe, two entries.
  int poll_input(::pollfd* fds, bool& waited);
  // Reads what the terminal sent and decodes it into `decoded`; false when
  // the read was interrupted and nothing came.
  bool read_input(std::vector<Key>& decoded);

  ::screen* screen_ = nullptr;
  Grid grid_;
  int row_ = 1;
  int col_ = 1;
  bool undrawn_ = false;  // grid_ or the cursor changed since the last draw
  RefreshPacer pacer_;
  // What curses holds for the screen, cell by cell; invalid after the size
  // message or a resize, when everything is handed over again.
  Grid shadow_;
  bool shadow_valid_ = false;
  bool message_shown_ = false;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
};

}  // namespace quillet::console

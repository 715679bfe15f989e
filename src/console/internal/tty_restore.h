// Putting the terminal back as the user had it, on every way out: the
// normal end, an exception that ends the program, and the signals that end
// it (Ctrl-C, SIGTERM, SIGHUP, Ctrl-\ and the fatal faults).
//
// A signal handler may only do async-signal-safe things, so everything it
// needs is prepared beforehand: the termios the program found, the strings
// that leave curses mode (reset attributes, show the cursor, leave the
// alternate screen) and a ready-made UTF-8 copy of the last screen. The
// handler writes them with write(2), sets the termios back, then lets the
// signal end the program as it would have without the handler.
//
// A signal that arrives while the program holds it blocked (the note
// engine does so around the writes of one individual) is handled the same
// way the moment it is unblocked.
//
// One terminal per process: this is process-wide state.
#pragma once

#include <string_view>

#include "console/grid.h"
#include "console/internal/tty_screen_text.h"
#include "console/terminal.h"

namespace quillet::console::tty_restore {

// Saves the termios of `fd` and installs the handlers; signals the program
// was started with ignored stay ignored. REQUIRES: called once, before
// curses mode changes the terminal.
void begin(int fd);

// The strings that leave curses mode, that clear the screen and that
// start and end bold text, taken from the terminal's description once
// curses has started.
void set_strings(std::string_view leave_curses, std::string_view clear_screen, TextStyle style);

// Keeps the text of `grid` as the screen to leave behind.
void keep_screen(const Grid& grid);

// Keeps the lines to print below the screen left behind (empty: none),
// separated by '\n', at most kExitNoteMax bytes; a longer note is cut.
void keep_exit_note(std::string_view note);

// The normal way out, once curses mode has been left (endwin): the termios
// goes back as it was, the screen is cleared and the last screen printed,
// and the signals get back the handling they had before begin(). Does
// nothing the second time.
void finish();

}  // namespace quillet::console::tty_restore

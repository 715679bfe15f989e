// A whole program session for screen tests: the memory terminal with its
// scripted keys, the console over it, a POSIX file system whose current
// directory is a fresh temporary directory (wrapped so that a test can make
// any file operation fail), and the flow's Session. Tests type keys, run
// the steps from a chosen one, and read rows and colours of the screen.
//
// Running stops at Step::end or when a step waits for a key the script
// does not hold; the latter is an outcome, not an error, so a test can
// look at the screen as it stands at a prompt.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/memory_terminal.h"
#include "os/file_system.h"
#include "state/step.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace quillet::state {
// Name steps and charges in test failure messages (found by GoogleTest's
// printer).
void PrintTo(Step step, std::ostream* os);
void PrintTo(Charge charge, std::ostream* os);
}  // namespace quillet::state

namespace quillet::testing {

// The target that the target choice's key names, for tables of runs
// written with the keys: "A" every individual, "G" a group, "" none (a run
// of one RIN set up by hand), any other key one individual.
inline notes::Target target_of_key(std::string_view key) {
  if (key.empty()) return notes::Target::none;
  if (key == "A") return notes::Target::all;
  if (key == "G") return notes::Target::group;
  return notes::Target::single;
}

enum class Stop {
  ended,            // the steps reached Step::end
  waiting_for_key,  // a step waits for a key the script does not hold
};

std::string_view to_string(Stop stop);
inline std::ostream& operator<<(std::ostream& os, Stop stop) { return os << to_string(stop); }

class ScreenSession {
 public:
  ScreenSession();
  ScreenSession(const ScreenSession&) = delete;
  ScreenSession& operator=(const ScreenSession&) = delete;

  // Each character is one key ('\r' is Enter).
  void type(std::string_view keys) { term.type(keys); }
  // A line entry: the text, then Enter.
  void enter(std::string_view line);
  void press(const console::Key& key) { term.press(key); }

  // Runs the steps from `first`, stopping before `until` when it comes
  // next (last_step() then names it).
  Stop run(state::Step first = state::Step::banner, state::Step until = state::Step::end);
  // The step that ran last: after waiting_for_key the one that waits, after
  // ended the one that returned Step::end.
  state::Step last_step() const { return session.running; }

  // Row text without trailing blanks; the cell's byte and packed colour.
  std::string row(int r) const { return con.grid().row_trimmed(r); }
  // `count` cells of row r from column c, as text.
  std::string text_at(int r, int c, int count) const;
  std::uint8_t colour(int r, int c) const { return con.grid().at(r, c).colour; }
  // True when every cell from (r, c) on for `count` cells has `colour`.
  bool all_colour(int r, int c, int count, std::uint8_t colour) const;
  std::string screen() const { return con.grid().dump(); }
  int tones() const { return term.tones(); }

  state::ProgramState& state() { return session.st; }

  // A file in the session's current directory (host path of `name`).
  std::string file(const std::string& name) const { return dir.file(name); }
  void write(const std::string& name, std::string_view bytes) const;

  TempDir dir;
  console::MemoryTerminal term;
  console::Console con{term};
  std::unique_ptr<os::FileSystem> posix;
  FaultyFileSystem fs;
  state::Session session;
};

}  // namespace quillet::testing

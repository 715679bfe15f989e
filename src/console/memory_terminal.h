// The memory backend: keys come from a script, tones are counted, and the
// grid the console shows is kept for inspection. A screen that waits for a
// key after the script has run out throws ScriptExhausted, carrying the
// screen as it stood, so a test fails with a clear message instead of
// hanging.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/terminal.h"

namespace quillet::console {

class ScriptExhausted : public std::logic_error {
 public:
  explicit ScriptExhausted(const std::string& screen)
      : std::logic_error("the key script ran out; the screen was:\n" + screen) {}
};

class MemoryTerminal : public Terminal {
 public:
  // Each character of `keys` is one key; use press() for two-byte keys.
  void type(std::string_view keys);
  void press(const Key& key) { keys_.push_back(key); }

  void show(const Grid& grid, int row, int col) override;
  Key read_key() override;
  void tone() override { ++tones_; }
  void set_exit_note(std::string_view line) override { exit_note_ = line; }

  int tones() const { return tones_; }
  std::size_t keys_left() const { return keys_.size(); }
  const Grid& shown() const { return shown_; }
  const std::string& exit_note() const { return exit_note_; }

 private:
  std::deque<Key> keys_;
  Grid shown_;
  int tones_ = 0;
  std::string exit_note_;
};

}  // namespace quillet::console

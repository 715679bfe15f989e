/*
 * Hands out scripted keys first in, first out, and keeps only the latest grid shown.
 */
#include "console/memory_terminal.h"

namespace quillet::console {

void MemoryTerminal::type(std::string_view keys) {
  for (char c : keys) keys_.push_back(Key(1, c));
}

void MemoryTerminal::show(const Grid& grid, int, int) { shown_ = grid; }

Key MemoryTerminal::read_key() {
  // Checked first, since front() on an empty deque is undefined.
  if (keys_.empty()) throw ScriptExhausted(shown_.dump());
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace quillet::console

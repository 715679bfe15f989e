// A text from outside (a text file's name, in a run's description) made fit
// for one line of a file kept line by line, the manifest or the run record:
// every control character, a line break among them, becomes '?', so that
// no name can end a line early and be read back as a line of its own.
#pragma once

#include <string>

namespace quillet::backup {

inline std::string one_line(std::string s) {
  for (char& c : s) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return s;
}

}  // namespace quillet::backup

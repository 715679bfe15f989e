// Where an individual's text comes from. The engine reads it line by line
// from its start for each individual; what the lines are read from is the
// run's business: the run's text file, read once at the run's start
// (text_file.h), so that every individual gets the same text, or a text
// file of its own for each (quillet add --map).
#pragma once

#include <optional>
#include <string>

#include "notes/rin.h"

namespace quillet::notes {

// One line of the text: UTF-8 without its line end, tabs still tabs.
struct TextLine {
  std::string bytes;
  bool too_long = false;  // cut: longer than a line is held
};

class TextSource {
 public:
  virtual ~TextSource() = default;
  // Starts the text for `rin` from its first line. Throws os::FileError
  // when it cannot be had.
  virtual void open(Rin rin) = 0;
  // True when no line is left. REQUIRES: open.
  virtual bool at_end() = 0;
  // The next line, or nothing at the end. REQUIRES: open.
  virtual std::optional<TextLine> next() = 0;
  // Lets go of what open took, if anything; a failing close throws.
  virtual void close() = 0;
  // What the text is called in a failure's message (the file's path).
  virtual std::string name() const = 0;
  // True when every individual gets the same text; false when each has
  // one of its own (quillet add --map), which the turns planned ahead are
  // then planned with.
  virtual bool one_for_all() const { return true; }
};

}  // namespace quillet::notes

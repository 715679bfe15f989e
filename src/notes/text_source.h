// Where an individual's text comes from. The engine reads it line by line
// from its start for each individual; what the lines are read from is the
// run's business: the text file, opened afresh for each individual
// (text_file.h), or a text file of its own for each (quillet add --map).
#pragma once

#include <optional>
#include <string>

#include "notes/rin.h"
#include "notes/text_lines.h"

namespace quillet::notes {

class TextSource {
 public:
  virtual ~TextSource() = default;
  // Starts the text for `rin` from its first line. Throws paf::FileError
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

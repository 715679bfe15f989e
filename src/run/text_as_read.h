// A text as a run of the note engine reads it for one individual: its
// lines as the text filter leaves them, up to the line limit, and whether
// it is text at all. The map's check and the dry run read texts through
// the run's own text source this way before anything is written, so that
// what they find is what the run would read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "notes/note_engine.h"
#include "notes/rin.h"
#include "notes/text_source.h"

namespace quillet::run {

struct TextAsRead {
  std::vector<std::string> lines;  // the kept lines, when asked for
  bool cut = false;                // a line after the limit follows
  // Set when the engine would take the text for no text file: the line
  // (from 1) and why, in the engine's words (text::kBinaryText,
  // text::kLineTooLong).
  std::size_t bad_line = 0;
  std::string not_text;
};

// Reads the text of `rin` from `text` from its start as the engine does:
// line 705 and those after it are never read. With `keep` the lines are
// kept. Throws os::FileError when the text cannot be read.
TextAsRead read_as_run(notes::TextSource& text, notes::Rin rin, bool keep);

}  // namespace quillet::run

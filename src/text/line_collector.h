// Gathers the characters of a decoded text into the lines of a run's text,
// with the line end rules of text files: a line ends at a carriage return
// (a line feed directly after it belongs to that line end) or at a line
// feed, the end of the text ends the last line, and a text that ends in a
// line end has no empty line after it. U+0000 is dropped, as if the text
// did not hold it. A document ends its paragraphs and line breaks itself.
//
// It keeps no more than the note line limit of lines and a line no longer
// than kMaxLineBytes of UTF-8 (the rest of it is dropped, the line marked too long),
// and refuses a text whose kept lines exceed kMaxTextBytes: so whatever
// the file's size, what is held stays small.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/run_text.h"

namespace quillet::text {

// Far more than the notes of one individual ever hold (704 lines of PAF's
// 80 columns are 56 KiB); a text whose first 704 lines are longer is
// refused: what is held of a run stays a few MiB, the plan of its writes
// included.
inline constexpr std::size_t kMaxTextBytes = 1024 * 1024;

class LineCollector {
 public:
  // `path` names the file in a refusal.
  LineCollector(RunText& out, std::string path) : out_(out), path_(std::move(path)) {}

  // One character of the text. Throws NotTextFile when the kept lines
  // grow past kMaxTextBytes.
  void put(char32_t c);
  // Characters below 0x80, one a byte, as put one by one would take them.
  void put_ascii(std::string_view chars);
  // Ends the line under way (an empty one when none is), as a paragraph
  // or a line break of a document does.
  void end_line();
  // True once a line past the limit has begun: nothing more is wanted.
  bool done() const { return out_.beyond_limit; }

 private:
  // Starts a line unless one is under way; false past the limit.
  bool open_line();

  RunText& out_;
  std::string path_;
  std::size_t bytes_ = 0;
  bool open_ = false;
  bool after_cr_ = false;
};

}  // namespace quillet::text

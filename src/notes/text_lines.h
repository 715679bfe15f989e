// Reads the user's text file line by line, the way the note engine and the
// text pre-scan both see it. Zero bytes are dropped first, as if the file
// did not hold them. Then a line ends at a carriage return, with a line
// feed directly after it belonging to that line end, or at a line feed: so
// DOS (CR LF), Linux (LF) and old Macintosh (CR) files all read as their
// lines, and a line end between two others gives an empty line. The end of
// the file ends the last line, so a file without any line end is one line;
// a file that ends in a line end has no empty line after it.
//
// A line holds at most kMaxLineBytes bytes (zero bytes not counted). A
// longer line is not an error here: the reader returns its first
// kMaxLineBytes bytes, marks it too_long and goes on after its line end, so
// that each caller decides what such a line means.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "paf/file_system.h"

namespace quillet::notes {

inline constexpr std::size_t kMaxLineBytes = 32767;

struct TextLine {
  std::string bytes;
  bool too_long = false;
};

class TextLineReader {
 public:
  // Reads `file` from its start. The file must outlive the reader; it is
  // read in large chunks through File::read_at.
  explicit TextLineReader(paf::File& file, std::size_t chunk_bytes = 64 * 1024);

  // True when no byte of the file is left to read.
  bool at_end();
  // The next line, or nothing at the end of the file.
  std::optional<TextLine> next();

 private:
  // The next byte other than zero without taking it (the zero bytes before
  // it are taken), or -1 at the end of the file.
  int peek();
  void fill();

  paf::File& file_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;            // next byte in buffer_
  std::size_t size_ = 0;           // bytes held in buffer_
  std::uint64_t file_offset_ = 0;  // file offset of buffer_[size_]
  bool eof_ = false;
};

}  // namespace quillet::notes

// The text a run adds, read and decoded once at the run's start, so that
// every individual of the run gets the same text even when the file is
// changed or replaced meanwhile. It holds no more than one individual can
// take: the lines up to the note line limit, and whether another follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillet::text {

// The lines of the text one individual takes in one run; reading the
// next one ends the input.
inline constexpr std::size_t kTextLineLimit = 704;
// The bytes of UTF-8 a line holds at most; the rest of a longer one is
// dropped and the line marked too long.
inline constexpr std::size_t kMaxLineBytes = 32767;

struct RunText {
  struct Line {
    std::string text;       // UTF-8, line end removed, tabs still tabs
    bool too_long = false;  // cut: longer than a line is held
  };
  std::vector<Line> lines;    // at most kTextLineLimit
  bool beyond_limit = false;  // a line follows the last one kept
  // The file's length; for a document, the length of its lines as a DOS
  // text file (CR LF after each).
  std::uint64_t file_bytes = 0;
};

}  // namespace quillet::text

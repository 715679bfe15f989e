// A turn's text read as every turn reads it, the engine's own, a turn
// planned ahead, the dry run and the run's record alike: the lines from
// the text's start, each as the text filter stores it (text_filter.h), up
// to the line limit; the line after the limit is read but not taken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "notes/text_source.h"

namespace quillet::notes {

class TurnText {
 public:
  // `text` is open, at the start of the individual's text.
  explicit TurnText(TextSource& text) : text_(text) {}

  // The next line as stored; nothing at the text's end, at the line limit
  // (cut()) or at a line that no text holds (why_not()), after which
  // nothing more is read. Throws as the text source does.
  std::optional<std::string> next();

  // The lines read so far, the one over the limit and a refused one
  // included.
  std::uint32_t count() const { return count_; }
  // A line after the limit was there.
  bool cut() const { return cut_; }
  // Why the last line read is no text (kLineTooLong, kBinaryText), after
  // the text's name; empty while every line is text.
  std::string_view why_not() const { return why_not_; }

 private:
  TextSource& text_;
  std::uint32_t count_ = 0;
  bool cut_ = false;
  std::string_view why_not_;
  bool done_ = false;
};

}  // namespace quillet::notes

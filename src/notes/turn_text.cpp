/*
 * Turns source lines into stored lines, one a call; done_ makes a cut or a refusal final.
 */
#include "notes/turn_text.h"

#include "notes/note_engine.h"
#include "text/text_filter.h"

namespace quillet::notes {

std::optional<std::string> TurnText::next() {
  if (done_ || text_.at_end()) return std::nullopt;
  const std::optional<TextLine> line = text_.next();
  count_ += 1;
  if (count_ == kLineLimit + 1) {
    cut_ = true;
    done_ = true;
    return std::nullopt;
  }
  std::optional<std::string> cleaned;
  // A line too long skips the filter, so cleaned stays empty and both refusals end below.
  if (!line->too_long) cleaned = text::clean_line(line->bytes);
  if (!cleaned) {
    why_not_ = line->too_long ? text::kLineTooLong : text::kBinaryText;
    done_ = true;
  }
  return cleaned;
}

}  // namespace quillet::notes

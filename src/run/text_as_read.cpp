/*
 * Drains one individual's text through TurnText, then records how the reading ended.
 */
#include "run/text_as_read.h"

#include <optional>

#include "notes/turn_text.h"

namespace quillet::run {

TextAsRead read_as_run(notes::TextSource& text, notes::Rin rin, bool keep) {
  TextAsRead read;
  text.open(rin);
  notes::TurnText lines(text);
  while (std::optional<std::string> line = lines.next()) {
    // Without `keep` the line is still read, so `cut` and `bad_line` come out the same.
    if (keep) read.lines.push_back(std::move(*line));
  }
  read.cut = lines.cut();
  if (!lines.why_not().empty()) {
    read.bad_line = lines.count();
    read.not_text = std::string(lines.why_not());
  }
  text.close();
  return read;
}

}  // namespace quillet::run

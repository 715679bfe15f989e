#include "run/text_as_read.h"

#include <optional>

#include "notes/text_filter.h"

namespace quillet::run {

TextAsRead read_as_run(notes::TextSource& text, notes::Rin rin, bool keep) {
  TextAsRead read;
  text.open(rin);
  for (std::size_t count = 1; !text.at_end(); ++count) {
    const std::optional<notes::TextLine> line = text.next();
    if (count > notes::kLineLimit) {
      read.cut = true;
      break;
    }
    std::optional<std::string> cleaned;
    if (!line->too_long) cleaned = notes::clean_line(line->bytes);
    if (!cleaned) {
      read.bad_line = count;
      read.not_text = std::string(line->too_long ? notes::kLineTooLong : notes::kBinaryText);
      break;
    }
    if (keep) read.lines.push_back(std::move(*cleaned));
  }
  text.close();
  return read;
}

}  // namespace quillet::run

/*
 * Reads a whole text file line by line, cleaning each line, and stops at the line limit or at the
 * first line that cannot be taken.
 */
#include "cli/run_text.h"

#include <optional>

#include "notes/text_filter.h"
#include "notes/text_lines.h"

namespace quillet::cli {

RunText read_run_text(paf::File& file, bool keep) {
  RunText text;
  notes::TextLineReader reader(file);
  for (std::size_t count = 1; !reader.at_end(); ++count) {
    const std::optional<notes::TextLine> line = reader.next();
    // Checked after a further line was read, so a text of exactly kLineLimit lines is not cut.
    if (count > notes::kLineLimit) {
      text.cut = true;
      break;
    }
    std::optional<std::string> cleaned;
    if (!line->too_long) cleaned = notes::clean_line(line->bytes);
    if (!cleaned) {
      text.bad_line = count;
      text.not_text = line->too_long ? "a line longer than 32767 bytes"
                                     : "a control byte that no text file holds";
      break;
    }
    if (keep) text.lines.push_back(std::move(*cleaned));
  }
  return text;
}

}  // namespace quillet::cli

/*
 * Builds what a dry run shows for one individual: a heading, the stored lines indented by two
 * blanks, and a closing notice when the text is cut.
 */
#include "cli/internal/add_preview.h"

#include "cli/internal/display_text.h"

namespace quillet::cli {

std::string preview_text(std::string_view who, const std::vector<notes::StoredLine>& stored,
                         bool cut) {
  std::string out(who);
  out += cut ? ": would be added, its first 704 lines only (the limit)\n" : ": would be added\n";
  for (const notes::StoredLine& line : stored) {
    // The gap gets a bare newline, without the indent.
    if (line.after_empty) out += '\n';
    out += "  " + display_text(line.text) + '\n';
  }
  if (cut) out += "*** The limit of 704 lines: line 705 and those after it would not be added.\n";
  return out;
}

}  // namespace quillet::cli

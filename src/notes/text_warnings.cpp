// The pre-scan's findings (see text_warnings.h).
#include "notes/text_warnings.h"

#include <optional>

#include "notes/text_filter.h"
#include "notes/text_lines.h"

namespace quillet::notes {
namespace {

constexpr int kScanLineCount = 10;
// Characters as read, line end not counted; a UTF-8 character counts as
// the characters it is stored as.
constexpr std::size_t kLongLineLimit = 80;

}  // namespace

bool has_long_line(paf::File& file) {
  TextLineReader reader(file);
  for (int n = 0; n < kScanLineCount; ++n) {
    const std::optional<TextLine> line = reader.next();
    if (!line) return false;
    if (line->too_long || stored_width(line->bytes) > kLongLineLimit) return true;
  }
  return false;
}

TextWarnings text_warnings(paf::File& file) {
  TextWarnings w;
  w.length = file.length();
  w.large = w.length >= kSizeWarningBytes;
  w.long_lines = has_long_line(file);
  return w;
}

}  // namespace quillet::notes

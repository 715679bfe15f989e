// The pre-scan's findings (see text_warnings.h).
#include "text/text_warnings.h"

#include <algorithm>

#include "text/text_filter.h"

namespace quillet::text {
namespace {

constexpr std::size_t kScanLineCount = 10;
// Characters as decoded, line end not counted, a tab as one.
constexpr std::size_t kLongLineLimit = 80;

}  // namespace

bool has_long_line(const RunText& text) {
  const std::size_t scanned = std::min<std::size_t>(kScanLineCount, text.lines.size());
  for (std::size_t n = 0; n < scanned; ++n) {
    const RunText::Line& line = text.lines[n];
    if (line.too_long || decoded_length(line.text) > kLongLineLimit) return true;
  }
  return false;
}

TextWarnings text_warnings(const RunText& text) {
  TextWarnings w;
  w.length = text.file_bytes;
  w.large = w.length >= kSizeWarningBytes;
  w.long_lines = has_long_line(text);
  return w;
}

}  // namespace quillet::text

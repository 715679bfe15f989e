// The line end rules and the limits described in line_collector.h.
#include "text/line_collector.h"

#include <algorithm>

#include "text/not_text_file.h"
#include "unicode/utf8.h"

namespace quillet::text {

bool LineCollector::open_line() {
  if (open_) return true;
  if (out_.beyond_limit) return false;
  if (out_.lines.size() == kTextLineLimit) {
    out_.beyond_limit = true;
    return false;
  }
  out_.lines.emplace_back();
  open_ = true;
  return true;
}

// With no line under way, open_line adds an empty one that is closed at once: "a\n\nb" gives "a",
// "" and "b".
void LineCollector::end_line() {
  if (open_line()) open_ = false;
}

void LineCollector::put(char32_t c) {
  // Returns before after_cr_ is cleared, so CR, U+0000, LF is still one line end.
  if (c == 0 || c > 0x10FFFF) return;  // no character of the text
  const bool was_after_cr = after_cr_;
  after_cr_ = false;
  if (c == U'\n') {
    if (!was_after_cr) end_line();
    return;
  }
  if (c == U'\r') {
    end_line();
    after_cr_ = true;
    return;
  }
  if (!open_line()) return;
  RunText::Line& line = out_.lines.back();
  unicode::Utf8Bytes bytes{};
  const std::size_t n = unicode::encode_utf8(c, bytes);
  // A character that does not fit is dropped whole, so the kept text never ends inside a UTF-8
  // sequence.
  if (line.text.size() + n > kMaxLineBytes) {
    line.too_long = true;
    return;
  }
  bytes_ += n;
  if (bytes_ > kMaxTextBytes) {
    throw NotTextFile(path_, "is too large: its first 704 lines hold more than 1 MiB of text");
  }
  line.text.append(bytes.data(), n);
}

void LineCollector::put_ascii(std::string_view chars) {
  // The bytes between line ends go into the line a run at a time.
  while (!chars.empty()) {
    const auto special = std::find_if(chars.begin(), chars.end(),
                                      [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    const auto n = static_cast<std::size_t>(special - chars.begin());
    // Line ends and zero bytes go through put, whose after_cr_ also joins a CR and LF split
    // between two calls.
    if (n == 0) {
      put(static_cast<unsigned char>(chars.front()));
      chars.remove_prefix(1);
      continue;
    }
    after_cr_ = false;
    if (!open_line()) return;
    RunText::Line& line = out_.lines.back();
    std::size_t take = n;
    if (line.text.size() + take > kMaxLineBytes) {
      take = kMaxLineBytes - line.text.size();
      line.too_long = true;
    }
    bytes_ += take;
    if (bytes_ > kMaxTextBytes) {
      throw NotTextFile(path_, "is too large: its first 704 lines hold more than 1 MiB of text");
    }
    line.text.append(chars.data(), take);
    // Skips the whole run, not just what was kept: with 32760 bytes held, a run of 10 adds 7 and
    // drops 3.
    chars.remove_prefix(n);
  }
}

}  // namespace quillet::text

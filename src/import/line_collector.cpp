// The line end rules and the limits described in line_collector.h.
#include "import/line_collector.h"

#include "import/not_text_file.h"

namespace quillet::import {
namespace {

// The ranges must match those in utf8_length, whose result put counts before calling this. U+00E9,
// for example, becomes 0xC3 0xA9.
void append_utf8(std::string& s, char32_t c) {
  if (c < 0x80) {
    s.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (c >> 6)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (c >> 12)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (c >> 18)));
    s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::size_t utf8_length(char32_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  return c < 0x10000 ? 3 : 4;
}

}  // namespace

// Opens a line only when something needs one, so text that stops right after the last permitted
// line's end does not set beyond_limit.
bool LineCollector::open_line() {
  if (open_) return true;
  if (out_.beyond_limit) return false;
  if (out_.lines.size() == state::kTextLineLimit) {
    out_.beyond_limit = true;
    return false;
  }
  out_.lines.emplace_back();
  open_ = true;
  return true;
}

void LineCollector::end_line() {
  // A line end with no line open still adds an empty one, which keeps blank lines.
  if (open_line()) open_ = false;
}

void LineCollector::put(char32_t c) {
  // Returning before after_cr_ is cleared lets CR, NUL, LF count as one line end.
  if (c == 0) return;
  const bool was_after_cr = after_cr_;
  after_cr_ = false;
  if (c == U'\n') {
    // The CR already ended the line; ending it again would add a blank line.
    if (!was_after_cr) end_line();
    return;
  }
  if (c == U'\r') {
    end_line();
    after_cr_ = true;
    return;
  }
  if (!open_line()) return;
  state::RunText::Line& line = out_.lines.back();
  const std::size_t n = utf8_length(c);
  if (line.text.size() + n > kMaxLineBytes) {
    line.too_long = true;
    return;
  }
  // Characters dropped by either limit have returned above and are not counted.
  bytes_ += n;
  if (bytes_ > kMaxTextBytes) {
    throw NotTextFile(path_, "is too large: its first 704 lines hold more than 1 MiB of text");
  }
  append_utf8(line.text, c);
}

}  // namespace quillet::import

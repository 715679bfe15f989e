// Fuzzes the reading of a run's text: over any file, in any encoding that
// can be named (the first byte chooses), as plain text or as a zip
// archive, the reader either refuses it as no text or gives no more than
// the note line limit of lines, each valid UTF-8 within its cap, and a
// text that holds something once cleaned.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "os/memory_file.h"
#include "text/line_collector.h"
#include "text/not_text_file.h"
#include "text/read_text.h"
#include "text/text_filter.h"
#include "unicode/utf8.h"

namespace {

using namespace quillet;

bool valid_utf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const unicode::Utf8Char c = unicode::decode_utf8(std::string_view(s).substr(i));
    if (c.length == 0) return false;
    i += c.length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillet::fuzz::check;
  if (size == 0) return 0;
  const auto encoding = static_cast<text::TextEncoding>(data[0] % 5);
  quillet::os::MemoryFile file(std::vector<std::uint8_t>(data + 1, data + size));
  text::RunText text;
  try {
    text = text::read_run_text(file, encoding);
  } catch (const text::NotTextFile&) {
    return 0;
  }
  check(text.lines.size() <= text::kTextLineLimit, "more lines than the limit");
  bool holds_text = false;
  for (const auto& line : text.lines) {
    check(line.text.size() <= text::kMaxLineBytes, "a line over its cap");
    check(valid_utf8(line.text), "a line that is no UTF-8");
    const auto cleaned = text::clean_line(line.text);
    check(cleaned.has_value() && !line.too_long, "a line no text holds was let through");
    if (cleaned && cleaned->find_first_not_of(' ') != std::string::npos) holds_text = true;
  }
  check(holds_text, "a text that holds nothing was let through");
  return 0;
}

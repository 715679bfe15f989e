// Fuzzes a note as GEDCOM lines: note lines of any code page 437 bytes
// (split at '\n') become NOTE, CONT and CONC lines of at most 255
// characters, each whole UTF-8, every '@' doubled, and joined again as a
// reader joins them they give back the note exactly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "fuzz_check.h"
#include "gedcom/gedcom_lines.h"
#include "unicode/utf8.h"

using quillet::fuzz::check;

namespace {

// Characters of a line, each checked to be whole UTF-8.
std::size_t characters(std::string_view line) {
  std::size_t n = 0;
  while (!line.empty()) {
    std::size_t length = 1;
    if (static_cast<unsigned char>(line[0]) >= 0x80) {
      length = quillet::unicode::decode_utf8(line).length;
      check(length > 0, "a line that is not whole UTF-8");
    }
    line.remove_prefix(length);
    ++n;
  }
  return n;
}

std::string unescaped(std::string_view value) {
  std::string s;
  for (std::size_t i = 0; i < value.size(); ++i) {
    s += value[i];
    if (value[i] == '@') {
      check(i + 1 < value.size() && value[i + 1] == '@', "an '@' that is not doubled");
      ++i;
    }
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  std::string note;
  for (std::size_t at = 0;;) {
    const std::size_t end = input.find('\n', at);
    lines.push_back(quillet::console::cp437_to_utf8(input.substr(at, end - at)));
    note += (lines.size() > 1 ? "\n" : "") + lines.back();
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  std::string out;
  quillet::gedcom::append_note(out, 1, lines);
  std::string joined;
  std::string_view rest = out;
  bool first = true;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    check(end != std::string_view::npos, "a line without its end");
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    check(characters(line) <= quillet::gedcom::kLineLimit, "a line over the limit");
    const std::string_view tag = first ? "1 NOTE" : line.substr(0, 6);
    check(line.starts_with(tag), "a line that is neither NOTE, CONT nor CONC");
    check(first || tag == "2 CONT" || tag == "2 CONC", "a line that is neither CONT nor CONC");
    check(line.size() == 6 || line[6] == ' ', "a tag run into its value");
    const std::string value = unescaped(line.size() > 7 ? line.substr(7) : std::string_view());
    joined += (tag == "2 CONT" ? "\n" : "") + value;
    first = false;
  }
  check(joined == note, "the lines do not give back the note");
  return 0;
}

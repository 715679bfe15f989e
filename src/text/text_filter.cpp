// The folding table and the line filter described in text_filter.h.
#include "text/text_filter.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "unicode/utf8.h"

namespace quillet::text {
namespace {

using unicode::decode_utf8;
using unicode::Utf8Char;

constexpr std::size_t kTabColumns = 8;

// ASCII for U+00C0 to U+017F; nullptr for the two signs of the range that
// are no letters (U+00D7 multiplication, U+00F7 division), which are
// dropped.
// clang-format off
constexpr std::array<const char*, 0x180 - 0xC0> kLatin = {
    /* U+00C0 */ "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    /* U+00D0 */ "D", "N", "O", "O", "O", "O", "O", nullptr, "O", "U", "U", "U", "U", "Y", "Th", "ss",
    /* U+00E0 */ "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    /* U+00F0 */ "d", "n", "o", "o", "o", "o", "o", nullptr, "o", "u", "u", "u", "u", "y", "th", "y",
    /* U+0100 */ "A", "a", "A", "a", "A", "a", "C", "c", "C", "c", "C", "c", "C", "c", "D", "d",
    /* U+0110 */ "D", "d", "E", "e", "E", "e", "E", "e", "E", "e", "E", "e", "G", "g", "G", "g",
    /* U+0120 */ "G", "g", "G", "g", "H", "h", "H", "h", "I", "i", "I", "i", "I", "i", "I", "i",
    /* U+0130 */ "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L", "l", "L", "l", "L", "l", "L",
    /* U+0140 */ "l", "L", "l", "N", "n", "N", "n", "N", "n", "n", "N", "n", "O", "o", "O", "o",
    /* U+0150 */ "O", "o", "OE", "oe", "R", "r", "R", "r", "R", "r", "S", "s", "S", "s", "S", "s",
    /* U+0160 */ "S", "s", "T", "t", "T", "t", "T", "t", "U", "u", "U", "u", "U", "u", "U", "u",
    /* U+0170 */ "U", "u", "U", "u", "W", "w", "Y", "y", "Y", "Z", "z", "Z", "z", "Z", "z", "s",
};
// clang-format on

}  // namespace

const char* fold_to_ascii(char32_t cp) {
  if (cp >= 0xC0 && cp < 0x180) return kLatin[cp - 0xC0];
  switch (cp) {
    case 0x00A0: return " ";  // no-break space
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x2032: return "'";
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2033: return "\"";
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2212: return "-";
    case 0x2026: return "...";
    default: return nullptr;
  }
}

namespace {

// Calls keep(piece) for every piece of `line` that is stored, in order:
// single printable bytes and the ASCII of folded characters.
template <typename Keep>
void fold_pieces(std::string_view line, Keep keep) {
  for (std::size_t i = 0; i < line.size();) {
    const auto byte = static_cast<std::uint8_t>(line[i]);
    if (byte < 0x80) {
      // A run of plain characters is kept whole; a control is dropped.
      std::size_t end = i;
      while (end < line.size() && static_cast<std::uint8_t>(line[end]) >= 32 &&
             static_cast<std::uint8_t>(line[end]) < 0x80) {
        ++end;
      }
      if (end > i) {
        keep(line.substr(i, end - i));
        i = end;
      } else {
        ++i;
      }
      continue;
    }
    const Utf8Char c = decode_utf8(line.substr(i));
    if (c.length == 0) {  // not UTF-8: the byte alone is dropped
      ++i;
      continue;
    }
    if (const char* ascii = fold_to_ascii(c.cp)) keep(std::string_view(ascii));
    i += c.length;
  }
}

}  // namespace

bool is_foreign_control(unsigned char byte) {
  return (byte >= 1 && byte <= 8) || byte == 11 || (byte >= 14 && byte <= 31 && byte != 26);
}

std::optional<std::string> clean_line(std::string_view line) {
  // Most lines hold plain characters only, which are kept as they are.
  if (std::all_of(line.begin(), line.end(), [](char c) {
        const auto b = static_cast<std::uint8_t>(c);
        return b >= 32 && b < 0x80;
      })) {
    return std::string(line);
  }
  for (char c : line) {
    if (is_foreign_control(static_cast<unsigned char>(c))) return std::nullopt;
  }
  std::string out;
  out.reserve(line.size());
  std::size_t text_end = 0;  // the stored line without the blanks of trailing tabs
  std::size_t from = 0;
  for (std::size_t tab = line.find('\t'); from <= line.size(); tab = line.find('\t', from)) {
    const std::string_view piece =
        line.substr(from, tab == std::string_view::npos ? tab : tab - from);
    const std::size_t before = out.size();
    fold_pieces(piece, [&](std::string_view p) { out += p; });
    if (out.size() > before) text_end = out.size();
    if (tab == std::string_view::npos) break;
    out.append(kTabColumns - out.size() % kTabColumns, ' ');
    from = tab + 1;
  }
  out.resize(text_end);
  return out;
}

std::size_t decoded_length(std::string_view line) {
  std::size_t length = 0;
  if (std::all_of(line.begin(), line.end(),
                  [](char c) { return static_cast<std::uint8_t>(c) < 0x80; })) {
    return line.size();
  }
  for (std::size_t i = 0; i < line.size(); ++length) {
    const Utf8Char c =
        static_cast<std::uint8_t>(line[i]) < 0x80 ? Utf8Char{} : decode_utf8(line.substr(i));
    i += c.length == 0 ? 1 : c.length;
  }
  return length;
}

}  // namespace quillet::text

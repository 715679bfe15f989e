/*
 * Turns one UTF-8 character into a code point and back, keeping no state between calls. Decoding
 * takes the size from the lead byte, gathers six bits from each byte after it, then rejects values
 * that the byte patterns alone let through.
 */
#include "unicode/utf8.h"

#include <cstdint>

namespace quillet::unicode {

std::size_t utf8_length(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only start overlong forms, so they get 0 and decode_utf8 needs no overlong
  // check for two bytes.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

Utf8Char decode_utf8(std::string_view s) {
  const auto lead = static_cast<std::uint8_t>(s[0]);
  const std::size_t length = utf8_length(lead);
  if (length < 2 || s.size() < length) return {};
  char32_t cp = lead & (0x7F >> length);  // the lead's payload bits
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    if ((b & 0xC0) != 0x80) return {};
    // E2 82 AC goes 0x02, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  // E0 80 80 comes to 0, and F4 90 80 80 to 0x110000 although F4 may lead.
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  return {cp, length};
}

std::size_t encode_utf8(char32_t cp, Utf8Bytes& out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

}  // namespace quillet::unicode

// PC code page 437: the character set of PAF's names and of the screen.
#pragma once

#include <cstdint>
#include <string>

namespace quillet::console {

// The Unicode code point that byte b shows as on a PC text screen. Control
// bytes 1-31 and 127 map to the PC's graphic symbols; 0 maps to a blank.
char32_t cp437_to_unicode(std::uint8_t b);

// UTF-8 for a string of code page 437 bytes.
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace quillet::console

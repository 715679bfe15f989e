// PC code page 437: the character set of PAF's names and of the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillet::console {

// The Unicode code point that byte b shows as on a PC text screen. Control
// bytes 1-31 and 127 map to the PC's graphic symbols; 0 maps to a blank.
char32_t cp437_to_unicode(std::uint8_t b);

// UTF-8 for a string of code page 437 bytes.
std::string cp437_to_utf8(std::string_view bytes);

// The code page 437 byte (128-255) that shows as `cp`, or 0 when none does.
std::uint8_t unicode_to_cp437_high(char32_t cp);

// The code page 437 byte that shows the one UTF-8 character `utf8` holds
// (a key typed on a UTF-8 terminal), or 0 when there is none.
std::uint8_t utf8_to_cp437(std::string_view utf8);

// Typed text (a location, used as a path byte for byte) as the grid shows
// it: each UTF-8 character as its code page 437 byte, or '?' where code
// page 437 has none; ASCII and bytes that are not UTF-8 as they are.
std::string typed_to_cp437(std::string_view typed);

}  // namespace quillet::console

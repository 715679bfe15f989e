// UTF-8, written once: the one decoder behind the typed keys and locations
// of a UTF-8 terminal and the folding of UTF-8 text files to ASCII, and
// the one encoder behind the screen's code page 437 characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillet::unicode {

struct Utf8Char {
  char32_t cp = 0;
  std::size_t length = 0;  // 0: no well-formed character starts here
};

// The well-formed UTF-8 character at the start of `s` (shortest form, no
// surrogates, at most U+10FFFF), or length 0 when none starts there.
// REQUIRES: `s` is not empty.
Utf8Char decode_utf8(std::string_view s);

// How many bytes the character that `lead` starts takes: 1 for ASCII, 2
// to 4 for a lead byte, 0 for a byte that starts no character.
std::size_t utf8_length(std::uint8_t lead);

// The UTF-8 form of `cp` in the first bytes of `out`; returns how many.
// Writes into the caller's bytes and allocates nothing, so that a signal
// handler's text can be made with it. REQUIRES: cp <= U+10FFFF.
using Utf8Bytes = std::array<char, 4>;
std::size_t encode_utf8(char32_t cp, Utf8Bytes& out);

}  // namespace quillet::unicode

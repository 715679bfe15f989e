// Reading UTF-8: the one decoder behind the typed keys and locations of a
// UTF-8 terminal and the folding of UTF-8 text files to ASCII.
#pragma once

#include <cstddef>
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

}  // namespace quillet::unicode

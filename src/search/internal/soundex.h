// American Soundex, as the census indexes code surnames: the first letter,
// then the digits of the consonants that follow (B F P V 1, C G J K Q S X
// Z 2, D T 3, L 4, M N 5, R 6), a letter coded as the one before it
// dropped (H and W do not part them, a vowel does), cut or padded with
// zeros to four characters: Robert R163, Ashcraft A261, Tymczak T522,
// Pfister P236.
#pragma once

#include <string>
#include <string_view>

namespace quillet::search {

// The code of a name in code page 437, its accents folded first (Müller
// as Muller); characters that are no letters are passed over. Empty for a
// name without a letter.
std::string soundex(std::string_view cp437);

}  // namespace quillet::search

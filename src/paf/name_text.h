// The two rules applied to name texts. Stored names are padded with any
// run of codes below 33 and the no-break space (255), and the system never
// depends on the letter case of a stored name: every comparison folds both
// sides.
#pragma once

#include <string>
#include <string_view>

namespace quillet::paf {

// Removes characters from the end while the last one's code is below 33 or
// is 255; an all-padding text becomes empty. Any other code above 127 is a
// letter of code page 437 and stays: "ANDR" and code 130 (e acute)
// followed by blanks gives "ANDR" and code 130. A name typed to be looked
// up is trimmed the same way before it is compared.
std::string trim_name(std::string_view text);

// Subtracts 32 from every code above 90 ('Z') and leaves the rest: a-z
// become A-Z, codes 91-96 become 59-64 and codes 123-255 become 91-223.
std::string fold_upper(std::string_view text);

}  // namespace quillet::paf

// What the note engine keeps of a line read from the text file. Notes hold
// plain ASCII (codes 32 to 127); a text written on a Linux host is most
// often UTF-8, so the Latin letters with diacritics, the typographic quotes
// and dashes, the ellipsis and the no-break space are folded to their ASCII
// forms instead of being lost ("Hélène, née à Québec" is stored as "Helene,
// nee a Quebec"). Every other byte outside 32 to 127 is dropped.
//
// A line holding a control byte other than TAB, form feed and the DOS
// end-of-file mark (26) is not text: a word processor's document, a PDF or
// a binary file. Such a line is refused, so that nothing is written for it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::notes {

// True for the control bytes that no text file holds: 1 to 8, 11 and 14
// to 31 except 26. (0, CR and LF never reach a line: see text_lines.h.)
bool is_foreign_control(unsigned char byte);

// The line as it is stored: UTF-8 folded to ASCII, then only codes 32 to
// 127 kept. Nothing when the line holds a foreign control byte.
std::optional<std::string> clean_line(std::string_view line);

// The length of a line as read, counting each UTF-8 character as the
// number of characters it is stored as (0 when it is dropped) and every
// other byte as one: the length the pre-scan measures against the 80
// characters PAF's note display takes.
std::size_t stored_width(std::string_view line);

}  // namespace quillet::notes

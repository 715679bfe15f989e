// What the note engine keeps of a line read from the text file. Notes hold
// plain ASCII (codes 32 to 127); a text written on a Linux host is most
// often UTF-8, so the Latin letters with diacritics, the typographic quotes
// and dashes, the ellipsis and the no-break space are folded to their ASCII
// forms instead of being lost ("Hélène, née à Québec" is stored as "Helene,
// nee a Quebec"). Every other byte outside 32 to 127 is dropped. A tab
// becomes blanks up to the next multiple of 8 columns of the stored line,
// so that tab-separated columns stay apart and in line; tabs at the end of
// a line add nothing.
//
// A line holding a control byte other than TAB, form feed and the DOS
// end-of-file mark (26) is not text: a word processor's document, a PDF or
// a binary file. Such a line is refused, so that nothing is written for it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::text {

// True for the control bytes that no text file holds: 1 to 8, 11 and 14
// to 31 except 26. (0, CR and LF never reach a line: see line_collector.h.)
bool is_foreign_control(unsigned char byte);

// The ASCII a character beyond ASCII is stored as ("e" for U+00EB), or
// nullptr when it cannot be stored and is dropped.
const char* fold_to_ascii(char32_t cp);

// The line as it is stored: UTF-8 folded to ASCII, then only codes 32 to
// 127 kept. Nothing when the line holds a foreign control byte.
std::optional<std::string> clean_line(std::string_view line);

// Why a text is no text file, after its name, in the one set of words
// that the screens, the command line, the dry run and the run's record
// use: for a line longer than a line may be, and for a line that
// clean_line refuses.
inline constexpr std::string_view kLineTooLong = "holds a line longer than 32767 bytes, not text";
inline constexpr std::string_view kBinaryText = "is a binary file, not a text file";

// The length of a decoded line as read: its characters, a tab as one,
// and a byte that is no UTF-8 as one. The length the pre-scan measures
// against the 80 characters PAF's note display takes.
std::size_t decoded_length(std::string_view line);

}  // namespace quillet::text

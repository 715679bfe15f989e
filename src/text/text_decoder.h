// Turns the bytes of a plain text file into the characters it was meant to
// hold. A byte-order mark decides: UTF-8 (EF BB BF), UTF-16 little-endian
// (FF FE) or big-endian (FE FF). Without one the text is UTF-8 when the
// part of the file that is read is valid UTF-8, decided once for all of
// it, and Windows-1252 otherwise (the ANSI text of Windows and of most
// Latin-1 files), its five undefined bytes dropped. The user can name the
// encoding instead: code page 437 for text written under DOS. A file named
// UTF-8 that is not is refused, naming its first byte that is no UTF-8.
//
// The conversions are the C library's iconv. A sequence the encoding does
// not allow is dropped, never guessed at; reading stops as soon as the
// lines have what a run can use (see line_collector.h).
#pragma once

#include <optional>
#include <string_view>

#include "os/file_system.h"
#include "text/line_collector.h"

namespace quillet::text {

enum class TextEncoding { automatic, utf8, utf16, windows1252, cp437 };

// The encoding named on the command line: "utf-8" (or utf8), "utf-16"
// (utf16), "windows-1252" (windows1252, cp1252, and latin1, latin-1,
// iso-8859-1, iso8859-1, read as Windows-1252) or "cp437" (ibm437), in any
// case; nothing for another name.
std::optional<TextEncoding> parse_text_encoding(std::string_view name);
// The name parse_text_encoding takes for `encoding`; empty for automatic.
std::string_view text_encoding_name(TextEncoding encoding);

// How many bytes of a file are read at most before the line after the
// limit begins: a file of zero bytes alone, or of a text too long to use,
// is refused rather than read to its end.
inline constexpr std::uint64_t kMaxTextFileBytes = 16 * 1024 * 1024;

// Decodes `file` from its start into the lines of `out`. Throws
// NotTextFile when more than kMaxTextFileBytes would be read or the lines
// grow too large, and os::FileError when a read fails.
void decode_text_file(os::File& file, TextEncoding encoding, RunText& out);

}  // namespace quillet::text

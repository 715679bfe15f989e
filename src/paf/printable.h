// How a path or name from outside is written where a terminal shows it
// raw (the lines left below the last screen): a name holding terminal
// controls must not retitle the window, clear the screen or set colours,
// and a path in a command to paste must reach the shell unchanged.
#pragma once

#include <string>
#include <string_view>

namespace quillet::paf {

// `text` with every control character escaped as ls shows it: \a, \b, \t,
// \n, \v, \f, \r and \e by their letters, any other control character
// (C0, DEL, C1), each byte that is not part of well-formed UTF-8 and the
// bidirectional controls (which reorder what follows them) as "?".
// Everything else is kept, so escaping twice does no harm.
std::string printable(std::string_view text);

// `text` as one word for a POSIX shell: unchanged when it is made only of
// letters, digits and _@%+=:,./- (and not empty); otherwise between single
// quotes, a quote written \', and each control character or stray byte as
// $'\e' or $'\ooo', so that the pasted word is exactly the text. The
// result is printable.
std::string shell_quoted(std::string_view text);

// A path as shell_quoted gives it, with "./" before one that starts with
// "-", so that no command takes the pasted path for an option.
std::string shell_path(std::string_view path);

}  // namespace quillet::paf

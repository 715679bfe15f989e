// How both front ends print what comes from outside (a path typed
// or found, a file or folder name): a name holding terminal controls must
// not retitle the window, clear the screen or set colours when it is
// printed. Names and notes from a database are safe already: they are
// shown as code page 437 glyphs (display_text.h).
#pragma once

#include <string>
#include <string_view>

namespace quillet::unicode {

// `text` with every control character escaped as ls shows it: \a, \b, \t,
// \n, \v, \f, \r and \e by their letters, any other control character
// (C0, DEL, C1) and every byte that is not part of well-formed UTF-8 as
// "?", and the bidirectional controls, which reorder what follows them on
// the screen, as "?" too. Everything else is kept as it is; text that
// needs no escaping comes back unchanged, so escaping twice does no harm.
std::string printable(std::string_view text);

// `text` as one word for a POSIX shell, to paste into a command: unchanged
// when it is made only of letters, digits and _@%+=:,./- (and not empty);
// otherwise between single quotes, a quote written '\'', and each control
// character or stray byte as $'\e' or $'\ooo', so that the pasted word is
// exactly the text. The result is printable.
std::string shell_quoted(std::string_view text);

// A path as shell_quoted gives it, with "./" before one that starts with
// "-", so that no command takes the pasted path for an option.
std::string shell_path(std::string_view path);

}  // namespace quillet::unicode

// GEDCOM text values as lines: every '@' written "@@", and a value too
// long for one line (255 characters, level and tag included) continued on
// CONC lines. A split falls only between two characters that are not
// blanks, since many readers drop the blanks at either end of a line, and
// never inside a UTF-8 sequence or between the two '@' of "@@".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::gedcom {

// The most characters of a GEDCOM line, without its terminator.
inline constexpr std::size_t kLineLimit = 255;

// `text` with every '@' doubled.
std::string escape_at(std::string_view text);

// Appends "LEVEL TAG VALUE\n" to `out` (or "LEVEL TAG\n" for an empty
// value) for the UTF-8 `value`, escaped here, followed by as many
// "LEVEL+1 CONC ...\n" lines as it needs. Where no split between two
// characters that are not blanks is left within a line (a run of single
// letters between blanks), the value is split after the last character
// that fits, so that the line limit holds all the same.
void append_value(std::string& out, int level, std::string_view tag, std::string_view value);

// One note: its first line on "LEVEL NOTE", each further line on
// "LEVEL+1 CONT" (an empty one for an empty line). A first line that
// begins with a blank goes on a CONC line after an empty NOTE, since
// readers drop the blanks that begin a NOTE's value but keep those of a
// CONC.
// Whether the lines of a note may hold an '@' (to be doubled here), or
// are known to hold none, which spares a search of every line.
enum class AtSigns { may_hold, none };
void append_note(std::string& out, int level, std::span<const std::string_view> utf8_lines,
                 AtSigns at_signs = AtSigns::may_hold);
void append_note(std::string& out, int level, const std::vector<std::string>& utf8_lines);

// Appends the decimal digits of `n`.
void append_number(std::string& out, std::uint32_t n);

}  // namespace quillet::gedcom

#include "gedcom/gedcom_lines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "unicode/utf8.h"

namespace quillet::gedcom {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The bytes of the unit that starts at `at`: one UTF-8 character, or "@@".
// A byte that starts no character (which UTF-8 from code page 437 never
// holds) counts as one.
std::size_t unit_length(std::string_view s, std::size_t at) {
  if (s[at] == '@' && at + 1 < s.size() && s[at + 1] == '@') return 2;
  const std::size_t n = unicode::utf8_length(static_cast<std::uint8_t>(s[at]));
  return n == 0 || at + n > s.size() ? 1 : n;
}

// The characters of the unit at `at` ("@@" is two).
std::size_t unit_chars(std::string_view s, std::size_t at) {
  return s[at] == '@' && unit_length(s, at) == 2 ? 2 : 1;
}

// Where to end the piece of `s` that a line with `room` characters holds:
// the whole of `s` when it fits, else the last place within `room` between
// two characters that are not blanks, else the last place that fits.
std::size_t piece_end(std::string_view s, std::size_t room) {
  // No more bytes than room: no more characters either.
  if (s.size() <= room) return s.size();
  std::size_t chars = 0;
  std::size_t at = 0;
  std::size_t last_good = 0;  // a split between two characters that are not blanks
  std::size_t last_fit = 0;   // any split between units
  while (at < s.size()) {
    const std::size_t n = unit_length(s, at);
    const std::size_t c = unit_chars(s, at);
    if (chars + c > room) break;
    chars += c;
    at += n;
    last_fit = at;
    if (at < s.size() && !is_blank(s[at - 1]) && !is_blank(s[at])) last_good = at;
  }
  if (at >= s.size()) return s.size();
  if (last_good > 0) return last_good;
  // Not even one unit fits only when `room` is 0, which no tag makes.
  return last_fit > 0 ? last_fit : unit_length(s, 0);
}

// A level is one digit: no GEDCOM line here lies deeper than 3.
char level_digit(int level) { return static_cast<char>('0' + level); }

// Made room for once and filled in place, as every line of every note
// comes here.
void append_line(std::string& out, int level, std::string_view tag, std::string_view value) {
  const std::size_t at = out.size();
  out.resize(at + 3 + tag.size() + (value.empty() ? 0 : 1 + value.size()));
  char* p = out.data() + at;
  *p++ = level_digit(level);
  *p++ = ' ';
  p = std::copy(tag.begin(), tag.end(), p);
  if (!value.empty()) {
    *p++ = ' ';
    p = std::copy(value.begin(), value.end(), p);
  }
  *p = '\n';
}

// Characters of "LEVEL TAG " before a value (a level is one digit).
std::size_t prefix_chars(std::string_view tag) { return 1 + 1 + tag.size() + 1; }

// The escaped `value` on a line of `tag` and its CONC lines at `conc_level`
// (one below the value's own line: a CONT's CONC lines stand beside it).
void append_escaped(std::string& out, int level, std::string_view tag, std::string_view escaped,
                    int conc_level) {
  std::string_view rest = escaped;
  std::size_t end = piece_end(rest, kLineLimit - prefix_chars(tag));
  append_line(out, level, tag, rest.substr(0, end));
  rest.remove_prefix(end);
  const std::size_t conc_room = kLineLimit - prefix_chars("CONC");
  while (!rest.empty()) {
    end = piece_end(rest, conc_room);
    append_line(out, conc_level, "CONC", rest.substr(0, end));
    rest.remove_prefix(end);
  }
}

}  // namespace

std::string escape_at(std::string_view text) {
  if (text.find('@') == std::string_view::npos) return std::string(text);
  std::string s;
  s.reserve(text.size());
  for (const char c : text) {
    s += c;
    if (c == '@') s += '@';
  }
  return s;
}

void append_value(std::string& out, int level, std::string_view tag, std::string_view value) {
  // Most values hold no '@' and go as they are.
  if (value.find('@') == std::string_view::npos) {
    append_escaped(out, level, tag, value, level + 1);
  } else {
    append_escaped(out, level, tag, escape_at(value), level + 1);
  }
}

void append_number(std::string& out, std::uint32_t n) {
  std::array<char, 10> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
  out.append(digits.data(), end);
}

void append_note(std::string& out, int level, std::span<const std::string_view> utf8_lines,
                 AtSigns at_signs) {
  std::string escaped;
  for (std::size_t i = 0; i < utf8_lines.size(); ++i) {
    // Most lines hold no '@' and go as they are.
    std::string_view line = utf8_lines[i];
    if (at_signs == AtSigns::may_hold && line.find('@') != std::string_view::npos) {
      escaped = escape_at(line);
      line = escaped;
    }
    if (i > 0) {
      append_escaped(out, level + 1, "CONT", line, level + 1);
    } else if (!line.empty() && is_blank(line.front())) {
      append_line(out, level, "NOTE", {});
      append_escaped(out, level + 1, "CONC", line, level + 1);
    } else {
      append_escaped(out, level, "NOTE", line, level + 1);
    }
  }
}

void append_note(std::string& out, int level, const std::vector<std::string>& utf8_lines) {
  const std::vector<std::string_view> views(utf8_lines.begin(), utf8_lines.end());
  append_note(out, level, views);
}

}  // namespace quillet::gedcom

#include "unicode/printable.h"

#include <cstdint>

#include "unicode/utf8.h"

namespace quillet::unicode {
namespace {

// A character ls would not show as it is.
bool is_control(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

// The letter of a C escape for `c`, or 0 for none.
char escape_letter(char32_t c) {
  switch (c) {
    case '\a': return 'a';
    case '\b': return 'b';
    case '\t': return 't';
    case '\n': return 'n';
    case '\v': return 'v';
    case '\f': return 'f';
    case '\r': return 'r';
    case 0x1B: return 'e';
    default: return 0;
  }
}

// The next piece of `text` at `at`: one well-formed character, or one
// stray byte (length 1, well_formed false).
struct Piece {
  char32_t cp = 0;
  std::size_t length = 1;
  bool well_formed = false;
};

Piece piece_at(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return {byte, 1, true};
  const unicode::Utf8Char c = unicode::decode_utf8(text.substr(at));
  if (c.length == 0) return {byte, 1, false};
  return {c.cp, c.length, true};
}

bool is_shell_safe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

// What stands for a piece that is not shown as it is: \e and the like by
// their letters; any other, "?", or in `octal` its bytes as \ooo.
void append_escape(std::string& out, const Piece& p, std::string_view bytes, bool octal) {
  const char letter = p.well_formed ? escape_letter(p.cp) : '\0';
  if (letter != '\0') {
    out += '\\';
    out += letter;
  } else if (!octal) {
    out += '?';
  } else {
    for (const char b : bytes) {
      const auto byte = static_cast<unsigned char>(b);
      out += '\\';
      for (const int shift : {6, 3, 0}) out += static_cast<char>('0' + ((byte >> shift) & 7));
    }
  }
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Piece p = piece_at(text, at);
    if (p.well_formed && !is_control(p.cp)) {
      out.append(text.substr(at, p.length));
    } else {
      append_escape(out, p, text.substr(at, p.length), false);
    }
    at += p.length;
  }
  return out;
}

std::string shell_quoted(std::string_view text) {
  bool plain = !text.empty();
  for (char c : text) plain = plain && is_shell_safe(c);
  if (plain) return std::string(text);
  if (text.empty()) return "''";

  std::string out;
  bool in_quotes = false;
  auto quote = [&](bool open) {
    if (open != in_quotes) out += '\'';
    in_quotes = open;
  };
  for (std::size_t at = 0; at < text.size();) {
    const Piece p = piece_at(text, at);
    if (p.well_formed && !is_control(p.cp)) {
      if (p.cp == '\'') {
        quote(false);
        out += "\\'";
      } else {
        quote(true);
        out.append(text.substr(at, p.length));
      }
    } else {
      // $'...' gives back the exact bytes, controls included.
      quote(false);
      out += "$'";
      append_escape(out, p, text.substr(at, p.length), true);
      out += '\'';
    }
    at += p.length;
  }
  quote(false);
  return out;
}

std::string shell_path(std::string_view path) {
  return path.starts_with('-') ? shell_quoted("./" + std::string(path)) : shell_quoted(path);
}

}  // namespace quillet::unicode

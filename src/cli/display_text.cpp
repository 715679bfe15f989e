#include "cli/display_text.h"

#include <algorithm>

#include "console/cp437.h"

namespace quillet::cli {

std::string display_text(std::string_view cp437) { return console::cp437_to_utf8(cp437); }

std::string display_name(std::string_view cp437) {
  std::string_view s = cp437;
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return display_text(s);
}

std::string failure_text(const paf::FileError& e) { return std::string("could not ") + e.what(); }

std::string shell_word(const std::string& word) {
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_./-+,:@%").find(c) != std::string_view::npos;
  });
  if (plain) return word;
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace quillet::cli

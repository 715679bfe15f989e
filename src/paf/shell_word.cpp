/*
 * Quotes a word for a POSIX shell, handing plain words back as they are.
 */
#include "paf/shell_word.h"

#include <algorithm>

namespace quillet::paf {

std::string shell_word(std::string_view word) {
  auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_-./,:@%+=").find(c) != std::string_view::npos;
  };
  // all_of is true of no characters, so the empty word is tested apart and comes out as ''.
  if (!word.empty() && std::all_of(word.begin(), word.end(), plain)) return std::string(word);
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace quillet::paf

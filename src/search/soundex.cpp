#include "search/internal/soundex.h"

#include "search/internal/fold.h"

namespace quillet::search {
namespace {

// The digit of an upper-case letter: '0' for a vowel (and Y), 0 for H and
// W, which neither count nor part two equal codes.
char code_of(char c) {
  switch (c) {
    case 'B':
    case 'F':
    case 'P':
    case 'V': return '1';
    case 'C':
    case 'G':
    case 'J':
    case 'K':
    case 'Q':
    case 'S':
    case 'X':
    case 'Z': return '2';
    case 'D':
    case 'T': return '3';
    case 'L': return '4';
    case 'M':
    case 'N': return '5';
    case 'R': return '6';
    case 'H':
    case 'W': return 0;
    default: return '0';
  }
}

}  // namespace

std::string soundex(std::string_view cp437) {
  std::string out;
  char last = 0;
  for (const char c : search_key(cp437)) {
    if (c < 'A' || c > 'Z') continue;
    const char code = code_of(c);
    if (out.empty()) {
      out += c;
      last = code;
      continue;
    }
    if (code == 0) continue;
    if (code != '0' && code != last) out += code;
    last = code;
    if (out.size() == 4) break;
  }
  if (!out.empty()) out.resize(4, '0');
  return out;
}

}  // namespace quillet::search

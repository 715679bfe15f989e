#include "search/internal/fold.h"

#include <array>

namespace quillet::search {
namespace {

// Code page 437 from 128 on: what each accented letter folds to, plain and
// spelled; empty where the byte is no accented letter and stays.
struct Folded {
  std::string_view plain;
  std::string_view spelled;
};

constexpr std::array<Folded, 38> kHigh = {{
    {"C", "C"},  {"u", "ue"}, {"e", "e"}, {"a", "a"},   {"a", "ae"},  {"a", "a"},  {"a", "a"},
    {"c", "c"},  {"e", "e"},  {"e", "e"}, {"e", "e"},   {"i", "i"},   {"i", "i"},  {"i", "i"},
    {"A", "AE"}, {"A", "A"},  {"E", "E"}, {"ae", "ae"}, {"AE", "AE"}, {"o", "o"},  {"o", "oe"},
    {"o", "o"},  {"u", "u"},  {"u", "u"}, {"y", "y"},   {"O", "OE"},  {"U", "UE"}, {"", ""},
    {"", ""},    {"", ""},    {"", ""},   {"", ""},     {"a", "a"},   {"i", "i"},  {"o", "o"},
    {"u", "u"},  {"n", "n"},  {"N", "N"},
}};
constexpr unsigned char kSharpS = 225;  // ß

std::string_view folded(unsigned char c, Umlauts umlauts) {
  if (c == kSharpS) return "ss";
  if (c < 128 || c >= 128 + kHigh.size()) return {};
  const Folded& f = kHigh[c - 128];
  return umlauts == Umlauts::plain ? f.plain : f.spelled;
}

}  // namespace

bool fold_into(std::string& out, std::string_view cp437, Umlauts umlauts, bool upper) {
  // Sized for a fold of one byte each, the common case, and written by
  // index; a letter that folds to two makes room for itself.
  out.resize(cp437.size());
  std::size_t n = 0;
  bool umlaut = false;
  const auto put = [&](char l) {
    out[n++] = upper && l >= 'a' && l <= 'z' ? static_cast<char>(l - 'a' + 'A') : l;
  };
  for (const char ch : cp437) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 128) {
      put(ch);
      continue;
    }
    const std::string_view f = folded(c, umlauts);
    if (f.empty()) {
      out[n++] = ch;
      continue;
    }
    umlaut = umlaut || (std::size_t{c} - 128 < kHigh.size() &&
                        kHigh[c - 128].plain != kHigh[c - 128].spelled);
    if (f.size() > 1) out.resize(out.size() + f.size() - 1);
    for (const char l : f) put(l);
  }
  return umlaut;
}

std::string fold_accents(std::string_view cp437, Umlauts umlauts) {
  std::string out;
  out.reserve(cp437.size());
  fold_into(out, cp437, umlauts, false);
  return out;
}

std::string search_key(std::string_view cp437, Umlauts umlauts) {
  std::string out;
  out.reserve(cp437.size());
  fold_into(out, cp437, umlauts, true);
  return out;
}

bool has_umlaut(std::string_view cp437) {
  for (const char ch : cp437) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 128 && c < 128 + kHigh.size() && kHigh[c - 128].plain != kHigh[c - 128].spelled)
      return true;
  }
  return false;
}

}  // namespace quillet::search

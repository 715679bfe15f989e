/*
 * Folds the pattern once at construction, then folds each stored name the same way and compares
 * like with like.
 */
#include "search/name_pattern.h"

#include "search/internal/fold.h"
#include "search/internal/soundex.h"

namespace quillet::search {

NamePattern::NamePattern(std::string_view cp437, bool by_soundex) {
  if (!cp437.empty() && cp437.back() == '*') {
    cp437.remove_suffix(1);
    // With Soundex the star is dropped and has no effect.
    if (!by_soundex) kind_ = Kind::prefix;
  }
  if (by_soundex) {
    kind_ = Kind::soundex;
    code_ = soundex(cp437);
    return;
  }
  plain_ = search_key(cp437, Umlauts::plain);
  spelled_ = search_key(cp437, Umlauts::spelled);
}

bool NamePattern::matches(std::string_view stored) const {
  if (kind_ == Kind::soundex) return code_.empty() || soundex(stored) == code_;
  if (plain_.empty()) return true;
  const auto alike = [&](const std::string& key, const std::string& pattern) {
    return kind_ == Kind::prefix ? key.starts_with(pattern) : key == pattern;
  };
  if (alike(search_key(stored, Umlauts::plain), plain_)) return true;
  // Without an umlaut on either side both folds are equal. Pattern Mueller meets stored Müller
  // only here, as MUELLER.
  return (has_umlaut(stored) || spelled_ != plain_) &&
         alike(search_key(stored, Umlauts::spelled), spelled_);
}

}  // namespace quillet::search

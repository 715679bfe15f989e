// One name word as quillet find and the screens' second search take it:
// blind to case and accents (fold.h), a trailing '*' for every name that
// begins so ("SMI*"), or by Soundex (soundex.h).
#pragma once

#include <string>
#include <string_view>

namespace quillet::search {

class NamePattern {
 public:
  enum class Kind { alike, prefix, soundex };

  // `cp437`: the name as typed, in code page 437, trimmed; a '*' at its
  // end makes a prefix unless `by_soundex`.
  explicit NamePattern(std::string_view cp437, bool by_soundex = false);

  // True when the stored name (code page 437, trimmed) is one the pattern
  // finds. An empty pattern (or a lone '*') finds every name.
  bool matches(std::string_view stored) const;
  Kind kind() const { return kind_; }
  bool empty() const { return plain_.empty() && code_.empty(); }

 private:
  Kind kind_ = Kind::alike;
  std::string plain_;    // search_key, plain
  std::string spelled_;  // search_key, spelled
  std::string code_;     // Kind::soundex
};

}  // namespace quillet::search

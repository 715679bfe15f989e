// What quillet search looks for in a note line: a text, found anywhere in
// the line without regard to case and accents (fold.h, both folds), or an
// extended regular expression (POSIX regcomp, without regard to case)
// matched against the line with its accents folded.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quillet::search {

class TextPattern {
 public:
  // `cp437`: the pattern as typed, in code page 437. A regular expression
  // that regcomp refuses gives nothing, with `why` set to its reason.
  static TextPattern text(std::string_view cp437);
  static std::unique_ptr<TextPattern> regex(std::string_view cp437, std::string& why);

  TextPattern(TextPattern&&) noexcept;
  TextPattern& operator=(TextPattern&&) noexcept;
  ~TextPattern();

  // True when the note line (code page 437) holds what is looked for.
  // Not for two threads at once: it folds into storage of its own.
  bool matches(std::string_view line) const;

 private:
  struct Compiled;
  TextPattern() = default;
  std::string plain_;
  std::string spelled_;
  std::unique_ptr<Compiled> regex_;
  mutable std::string line_;  // the line folded, its storage kept from line to line
};

}  // namespace quillet::search

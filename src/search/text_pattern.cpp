/*
 * Looks for a pattern in note lines in one of two ways, chosen by which factory made the object: a
 * set regex_ means regexec, otherwise a substring search over the folds. Both fold each line into
 * line_, so a search over many lines reuses one buffer.
 */
#include "search/text_pattern.h"

#include <regex.h>

#include <array>

#include "search/internal/fold.h"

namespace quillet::search {

struct TextPattern::Compiled {
  regex_t re{};
  bool made = false;  // regcomp succeeded: there is something to free
  ~Compiled() {
    if (made) regfree(&re);
  }
  Compiled() = default;
  // A copy would make two destructors free the same regex_t.
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
};

// Defaulted here because unique_ptr needs the complete Compiled to delete it.
TextPattern::TextPattern(TextPattern&&) noexcept = default;
TextPattern& TextPattern::operator=(TextPattern&&) noexcept = default;
TextPattern::~TextPattern() = default;

TextPattern TextPattern::text(std::string_view cp437) {
  TextPattern p;
  p.plain_ = search_key(cp437, Umlauts::plain);
  p.spelled_ = search_key(cp437, Umlauts::spelled);
  return p;
}

std::unique_ptr<TextPattern> TextPattern::regex(std::string_view cp437, std::string& why) {
  auto compiled = std::make_unique<Compiled>();
  // Only accents are folded; REG_ICASE sees to case. Upper-casing the pattern would spoil class
  // names such as [:alpha:].
  const std::string folded = fold_accents(cp437);
  const int rc = regcomp(&compiled->re, folded.c_str(), REG_EXTENDED | REG_ICASE | REG_NOSUB);
  if (rc != 0) {
    std::array<char, 256> text{};
    regerror(rc, &compiled->re, text.data(), text.size());
    why = text.data();
    return nullptr;
  }
  compiled->made = true;
  std::unique_ptr<TextPattern> p(new TextPattern());
  p->regex_ = std::move(compiled);
  return p;
}

bool TextPattern::matches(std::string_view line) const {
  if (regex_) {
    fold_into(line_, line, Umlauts::plain, false);
    // A NUL in the line would end it early for regexec: it is a blank there.
    for (char& c : line_) {
      if (c == '\0') c = ' ';
    }
    return regexec(&regex_->re, line_.c_str(), 0, nullptr, 0) == 0;
  }
  if (plain_.empty()) return true;
  const bool umlaut = fold_into(line_, line, Umlauts::plain, true);
  if (line_.find(plain_) != std::string::npos) return true;
  // Neither side has a letter whose folds differ, so a second search would repeat the first.
  if (!umlaut && spelled_ == plain_) return false;
  fold_into(line_, line, Umlauts::spelled, true);
  return line_.find(spelled_) != std::string::npos;
}

}  // namespace quillet::search

// The run's text read once and served line by line (see text_file.h).
#include "notes/text_file.h"

namespace quillet::notes {

void TextFile::open(Rin /*rin*/) {
  if (!text_) {
    text_ = std::make_shared<const text::RunText>(
        text::read_text_file(*fs_, *names_, path_, encoding_));
  }
  next_ = 0;
}

bool TextFile::at_end() { return next_ >= text_->lines.size() + (text_->beyond_limit ? 1 : 0); }

std::optional<TextLine> TextFile::next() {
  if (at_end()) return std::nullopt;
  const std::size_t at = next_++;
  if (at == text_->lines.size()) return TextLine{};  // the line over the limit
  const text::RunText::Line& line = text_->lines[at];
  return TextLine{line.text, line.too_long};
}

}  // namespace quillet::notes

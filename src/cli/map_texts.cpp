/*
 * Serves each individual's own text line by line: the constructor pairs RINs with paths, open()
 * reads and decodes one whole file, and next() walks its lines by index.
 */
#include "cli/map_texts.h"

#include <cerrno>

#include "notes/read_text.h"
#include "paf/file_error.h"

namespace quillet::cli {

MapTexts::MapTexts(paf::FileSystem& fs, const std::vector<notes::Rin>& rins,
                   const std::vector<std::string>& texts, notes::TextEncoding encoding)
    : fs_(fs), encoding_(encoding) {
  for (std::size_t i = 0; i < rins.size() && i < texts.size(); ++i) text_of_[rins[i]] = texts[i];
}

void MapTexts::open(notes::Rin rin) {
  // Dropped before the lookup and the read, so that if either throws, at_end() holds and no other
  // individual's lines are served.
  close();
  const auto it = text_of_.find(rin);
  if (it == text_of_.end()) {
    throw paf::FileError(paf::FileOp::open, "the text of RIN " + std::to_string(rin), ENOENT);
  }
  path_ = it->second;
  auto file = fs_.open(path_, paf::OpenMode::read_only);
  text_ = notes::read_run_text(*file, encoding_);
  file->close();
  next_ = 0;
}

bool MapTexts::at_end() {
  // With 3 lines and beyond_limit set, the end comes at 4: the fourth next() gives an empty line.
  return !text_ || next_ >= text_->lines.size() + (text_->beyond_limit ? 1 : 0);
}

std::optional<notes::TextLine> MapTexts::next() {
  if (at_end()) return std::nullopt;
  const std::size_t at = next_++;
  if (at == text_->lines.size()) return notes::TextLine{};  // the line over the limit
  const notes::RunText::Line& line = text_->lines[at];
  return notes::TextLine{line.text, line.too_long};
}

}  // namespace quillet::cli

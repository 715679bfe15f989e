#include "cli/map_texts.h"

#include <cerrno>

#include "paf/file_error.h"

namespace quillet::cli {

MapTexts::MapTexts(paf::FileSystem& fs, const std::vector<notes::Rin>& rins,
                   const std::vector<std::string>& texts)
    : fs_(fs) {
  for (std::size_t i = 0; i < rins.size() && i < texts.size(); ++i) text_of_[rins[i]] = texts[i];
}

void MapTexts::open(notes::Rin rin) {
  close();
  const auto it = text_of_.find(rin);
  if (it == text_of_.end()) {
    throw paf::FileError(paf::FileOp::open, "the text of RIN " + std::to_string(rin), ENOENT);
  }
  path_ = it->second;
  file_ = fs_.open(path_, paf::OpenMode::read_only);
  lines_.emplace(*file_);
}

void MapTexts::close() {
  lines_.reset();
  if (file_) {
    auto file = std::move(file_);
    file->close();
  }
}

}  // namespace quillet::cli

#include "notes/text_file.h"

namespace quillet::notes {

void TextFile::open(Rin /*rin*/) {
  close();
  file_ = names_.open(fs_, path_, paf::OpenMode::read_only);
  lines_.emplace(*file_);
}

void TextFile::close() {
  lines_.reset();
  if (file_) {
    auto file = std::move(file_);
    file->close();
  }
}

}  // namespace quillet::notes

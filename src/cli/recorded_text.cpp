#include "cli/recorded_text.h"

#include <algorithm>
#include <cerrno>

#include "paf/file_error.h"

namespace quillet::cli {
namespace {

class TextFile : public paf::File {
 public:
  TextFile(const std::string& path, const std::string& text) : path_(path), text_(text) {}
  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset >= text_.size()) return 0;
    const std::size_t n = std::min<std::size_t>(out.size(), text_.size() - offset);
    std::copy_n(text_.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
    return n;
  }
  void write_at(std::uint64_t, std::span<const std::uint8_t>) override {
    throw paf::FileError(paf::FileOp::write, path_, EBADF);
  }
  std::uint64_t length() override { return text_.size(); }
  void sync() override {}
  void close() override {}
  const std::string& path() const override { return path_; }

 private:
  const std::string& path_;
  const std::string& text_;
};

}  // namespace

void RecordedTextFileSystem::add_text(const std::string& path,
                                      const std::vector<std::string>& lines, bool past_limit) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  if (past_limit) text += ".\r\n";
  files_[path] = std::move(text);
}

std::unique_ptr<paf::File> RecordedTextFileSystem::open(const std::string& path,
                                                        paf::OpenMode mode) {
  const auto it = files_.find(path);
  if (it == files_.end()) return real_.open(path, mode);
  if (mode != paf::OpenMode::read_only) throw paf::FileError(paf::FileOp::open, path, EACCES);
  return std::make_unique<TextFile>(it->first, it->second);
}

paf::Found RecordedTextFileSystem::find(const std::string& path) {
  const auto it = files_.find(path);
  if (it != files_.end()) return {paf::Found::Kind::file, it->first, {}};
  return real_.find(path);
}

// The current folder lists the recorded files too, as a map's texts are
// looked for there.
std::vector<std::string> RecordedTextFileSystem::list(const std::string& dir) {
  std::vector<std::string> names = real_.list(dir);
  if (dir == "." || dir.empty()) {
    for (const auto& entry : files_) names.push_back(entry.first);
  }
  return names;
}

}  // namespace quillet::cli

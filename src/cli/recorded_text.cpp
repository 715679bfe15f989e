/*
 * Lays recorded files and texts over another file system, so that code working with paths reads
 * them like files on disk. open and find check the recorded names first and pass on only what is
 * not theirs, so a recorded name hides a real file of the same path. Contents come from strings in
 * files_ or from places in the record, and can only be read.
 */
#include "cli/recorded_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "paf/file_error.h"

namespace quillet::cli {
namespace {

// What both kinds of recorded file share. Closing does nothing, so it does not close the record
// that other texts may still be reading.
class ReadOnly : public paf::File {
 public:
  explicit ReadOnly(std::string path) : path_(std::move(path)) {}
  void write_at(std::uint64_t, std::span<const std::uint8_t>) override {
    throw paf::FileError(paf::FileOp::write, path_, EBADF);
  }
  void sync() override {}
  void close() override {}
  const std::string& path() const override { return path_; }

 private:
  std::string path_;
};

class BytesFile : public ReadOnly {
 public:
  BytesFile(const std::string& path, const std::string& text) : ReadOnly(path), text_(text) {}
  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    // Without this test the subtraction below would wrap for an offset past the end. For 10 bytes,
    // 4 asked for at offset 8 give 2, and at offset 10 none.
    if (offset >= text_.size()) return 0;
    const std::size_t n = std::min<std::size_t>(out.size(), text_.size() - offset);
    std::copy_n(text_.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
    return n;
  }
  std::uint64_t length() override { return text_.size(); }

 private:
  // Not a copy: the string belongs to the file system's files_, which must outlive this file.
  const std::string& text_;
};

// A recorded text, decoded from the record as it is read.
class TextFile : public ReadOnly {
 public:
  TextFile(const std::string& path, std::shared_ptr<paf::File> record, std::uint64_t at)
      : ReadOnly(path), record_(std::move(record)), text_(*record_, at) {}
  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    return text_.read_at(offset, out);
  }
  std::uint64_t length() override { return text_.length(); }

 private:
  // Must stay declared before text_, which is built from *record_. Sharing ownership keeps the
  // record alive as long as this file.
  std::shared_ptr<paf::File> record_;
  backup::RecordedTextBytes text_;
};

}  // namespace

// Gives the number of the text that `path` names, either by an exact name in named_ or by a number
// between prefix_ and suffix_: with "RESUMED-" and ".TXT", "RESUMED-3.TXT" is text 3 if
// numbered_[3] is set.
std::optional<std::size_t> RecordedTextFileSystem::text_named(const std::string& path) const {
  const auto it = named_.find(path);
  if (it != named_.end()) return it->second;
  if (numbered_.empty() || !path.starts_with(prefix_) || !path.ends_with(suffix_) ||
      path.size() <= prefix_.size() + suffix_.size()) {
    return std::nullopt;
  }
  // The length test above leaves at least one character here and keeps prefix and suffix from
  // overlapping.
  const std::string_view digits(path.data() + prefix_.size(),
                                path.size() - prefix_.size() - suffix_.size());
  std::size_t t = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), t);
  // Only the name it was given: "RESUMED-03.TXT" is no recorded text.
  if (ec != std::errc{} || end != digits.data() + digits.size() || std::to_string(t) != digits ||
      t >= numbered_.size() || !numbered_[t]) {
    return std::nullopt;
  }
  return t;
}

std::unique_ptr<paf::File> RecordedTextFileSystem::open(const std::string& path,
                                                        paf::OpenMode mode) {
  const auto file = files_.find(path);
  const std::optional<std::size_t> text = text_named(path);
  if (file == files_.end() && !text) return ForwardingFileSystem::open(path, mode);
  // Refused here, as passing it on could create or change a real file under a recorded name.
  if (mode != paf::OpenMode::read_only) throw paf::FileError(paf::FileOp::open, path, EACCES);
  // A name known both ways is served from files_.
  if (file != files_.end()) return std::make_unique<BytesFile>(file->first, file->second);
  return std::make_unique<TextFile>(path, record_, outline_.text_at.at(*text));
}

paf::Found RecordedTextFileSystem::find(const std::string& path) {
  if (files_.contains(path) || text_named(path)) return {paf::Found::Kind::file, path, {}};
  return ForwardingFileSystem::find(path);
}

// The current folder lists the recorded files too, as a map's texts are
// looked for there.
std::vector<std::string> RecordedTextFileSystem::list(const std::string& dir) {
  std::vector<std::string> names = ForwardingFileSystem::list(dir);
  if (dir == "." || dir.empty()) {
    for (const auto& entry : files_) names.push_back(entry.first);
    for (const auto& entry : named_) names.push_back(entry.first);
    for (std::size_t t = 0; t < numbered_.size(); ++t) {
      if (numbered_[t]) names.push_back(prefix_ + std::to_string(t) + suffix_);
    }
  }
  return names;
}

}  // namespace quillet::cli

#include "backup/file_copy.h"

#include <cerrno>
#include <memory>
#include <vector>

#include "paf/file_error.h"

namespace quillet::backup {
namespace {

constexpr std::size_t kChunk = 256 * 1024;

// Closes the file when a failure leaves the function early; the failure
// that is on its way is the one to report.
struct Closer {
  std::unique_ptr<paf::File>& file;
  ~Closer() {
    if (!file) return;
    try {
      file->close();
    } catch (const paf::FileError&) {
    }
  }
};

}  // namespace

FileState measure(paf::FileSystem& fs, const std::string& path) {
  auto file = fs.open(path, paf::OpenMode::read_only);
  Closer closer{file};
  std::vector<std::uint8_t> buffer(kChunk);
  Sha256 hash;
  std::uint64_t at = 0;
  for (;;) {
    const std::size_t n = file->read_at(at, buffer);
    if (n == 0) break;
    hash.update(std::span(buffer.data(), n));
    at += n;
  }
  file->close();
  return {at, to_hex(hash.finish())};
}

FileState copy_file(paf::FileSystem& fs, const std::string& from, const std::string& to) {
  auto source = fs.open(from, paf::OpenMode::read_only);
  Closer source_closer{source};
  auto target = fs.open(to, paf::OpenMode::create_new);
  Closer target_closer{target};
  target->set_permissions(source->permissions());
  std::vector<std::uint8_t> buffer(kChunk);
  Sha256 hash;
  std::uint64_t at = 0;
  for (;;) {
    const std::size_t n = source->read_at(at, buffer);
    if (n == 0) break;
    const std::span<const std::uint8_t> piece(buffer.data(), n);
    hash.update(piece);
    target->write_at(at, piece);
    at += n;
  }
  target->sync();
  target->close();
  source->close();
  FileState copied{at, to_hex(hash.finish())};
  if (!(measure(fs, to) == copied)) {
    throw paf::FileError(paf::FileOp::write, to, EIO, "the copy does not read back as written");
  }
  return copied;
}

void write_new_file(paf::FileSystem& fs, const std::string& to, const std::string& text,
                    unsigned mode) {
  auto file = fs.open(to, paf::OpenMode::create_new);
  Closer closer{file};
  file->set_permissions(mode);
  file->write_at(0, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  file->sync();
  file->close();
}

std::string read_whole(paf::FileSystem& fs, const std::string& path) {
  auto file = fs.open(path, paf::OpenMode::read_only);
  Closer closer{file};
  std::string text;
  std::vector<std::uint8_t> buffer(64 * 1024);
  std::uint64_t at = 0;
  for (;;) {
    const std::size_t n = file->read_at(at, buffer);
    if (n == 0) break;
    text.append(reinterpret_cast<const char*>(buffer.data()), n);
    at += n;
  }
  file->close();
  return text;
}

}  // namespace quillet::backup

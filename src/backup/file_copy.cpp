/*
 * Reads a file from start to end in pieces and hashes each piece as it passes it on, so measuring,
 * copying and overwriting all report the size and digest of the very bytes they handled. A copy is
 * then opened again by name and measured a second time, and the two states must agree. Files
 * opened here are closed explicitly on success, where a failure to close must be reported, and by
 * a guard when an exception ends the work early.
 */
#include "backup/file_copy.h"

#include <cerrno>
#include <memory>
#include <vector>

#include "os/file_error.h"

namespace quillet::backup {
namespace {

constexpr std::size_t kChunk = 256 * 1024;

// Closes the file when a failure leaves the function early; the failure
// that is on its way is the one to report.
struct Closer {
  std::unique_ptr<os::File>& file;
  ~Closer() {
    // This runs on the normal path too, after the explicit close, so File::close() has to bear a
    // second call.
    if (!file) return;
    try {
      file->close();
    } catch (const os::FileError&) {
    }
  }
};

// Hands every piece of `from` in order to `take`; returns its state.
template <class Take>
FileState each_piece(os::File& from, Take take) {
  std::vector<std::uint8_t> buffer(kChunk);
  Sha256 hash;
  std::uint64_t at = 0;
  for (;;) {
    const std::size_t n = from.read_at(at, buffer);
    // An empty file ends here on the first read: `take` is not called, and the state is size 0
    // with the digest of no bytes.
    if (n == 0) break;
    const std::span<const std::uint8_t> piece(buffer.data(), n);
    hash.update(piece);
    take(at, piece);
    at += n;
  }
  return {at, to_hex(hash.finish())};
}

}  // namespace

FileState measure(os::File& file) {
  return each_piece(file, [](std::uint64_t, std::span<const std::uint8_t>) {});
}

namespace {

// Measures a file just opened, and closes it.
FileState measure_opened(std::unique_ptr<os::File> file) {
  Closer closer{file};
  FileState state = measure(*file);
  file->close();
  return state;
}

}  // namespace

FileState measure(os::FileSystem& fs, const std::string& path) {
  return measure_opened(fs.open(path, os::OpenMode::read_only));
}

FileState measure(os::Directory& dir, const std::string& name) {
  return measure_opened(dir.open(name, os::OpenMode::read_only));
}

FileState copy_file(os::FileSystem& fs, const std::string& from, os::Directory& dir,
                    const std::string& name, unsigned mode) {
  auto source = fs.open(from, os::OpenMode::read_only);
  Closer source_closer{source};
  auto target = dir.open(name, os::OpenMode::create_new);
  Closer target_closer{target};
  // The mode is set while the file is still empty, so no byte of the source is ever in it under
  // another mode.
  target->set_permissions(mode);
  FileState copied = each_piece(
      *source, [&](std::uint64_t at, std::span<const std::uint8_t> p) { target->write_at(at, p); });
  target->sync();
  target->close();
  source->close();
  if (!(measure(dir, name) == copied)) {
    throw os::FileError(os::FileOp::write, dir.path() + name, EIO,
                        "the copy does not read back as written");
  }
  return copied;
}

FileState overwrite(os::File& from, os::File& to) {
  FileState written = each_piece(
      from, [&](std::uint64_t at, std::span<const std::uint8_t> p) { to.write_at(at, p); });
  // Writing alone would leave the old tail: 1280 bytes over a file of 1536 would keep its last
  // 256, and the digest would not match.
  to.truncate(written.size);
  to.sync();
  return written;
}

void write_new_file(os::Directory& dir, const std::string& name, const std::string& text,
                    unsigned mode, bool sync) {
  // An existing file is not taken over, which is why store_manifest and finish remove a leftover
  // first.
  auto file = dir.open(name, os::OpenMode::create_new);
  Closer closer{file};
  file->set_permissions(mode);
  file->write_at(0, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (sync) file->sync();
  file->close();
}

std::string read_whole(os::Directory& dir, const std::string& name) {
  auto file = dir.open(name, os::OpenMode::read_only);
  Closer closer{file};
  std::string text;
  each_piece(*file, [&](std::uint64_t, std::span<const std::uint8_t> p) {
    text.append(reinterpret_cast<const char*>(p.data()), p.size());
  });
  file->close();
  return text;
}

}  // namespace quillet::backup

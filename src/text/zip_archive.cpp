// The zip reader described in zip_archive.h: minizip's input functions
// read the file interface, and a failed read is kept, not thrown through
// minizip's C frames.
#include "text/internal/zip_archive.h"

#include <unzip.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "text/not_text_file.h"

namespace quillet::text {
namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;
// The longest name kept in the directory's index: every part a document's
// reader asks for is far shorter.
constexpr std::size_t kLongestName = 255;

ZipArchive::Input& input(voidpf stream) { return *static_cast<ZipArchive::Input*>(stream); }

voidpf zip_open(voidpf opaque, const void*, int) { return opaque; }

constexpr std::size_t kWindowBytes = 64 * 1024;

// Reads at the archive's position: a small read from the window read
// ahead, which is filled again from there when it does not hold it, a
// large one from the file itself. The file is only read, so what the
// window holds stays true.
std::size_t read_through(ZipArchive::Input& in, std::span<std::uint8_t> out) {
  if (out.empty()) return 0;
  if (out.size() >= kWindowBytes) return in.file.read_at(in.pos, out);
  const bool inside =
      in.pos >= in.window_at && in.pos + out.size() <= in.window_at + in.window.size();
  if (!inside) {
    in.window.resize(kWindowBytes);
    in.window.resize(in.file.read_at(in.pos, in.window));
    in.window_at = in.pos;
  }
  const std::size_t from = in.pos - in.window_at;
  const std::size_t n = std::min(out.size(), in.window.size() - from);
  std::copy_n(in.window.begin() + static_cast<std::ptrdiff_t>(from), n, out.begin());
  return n;
}

uLong zip_read(voidpf, voidpf stream, void* buf, uLong size) {
  auto& in = input(stream);
  if (in.failure) return 0;
  try {
    const std::size_t got = read_through(in, std::span(static_cast<std::uint8_t*>(buf), size));
    in.pos += got;
    return static_cast<uLong>(got);
  } catch (...) {
    in.failure = std::current_exception();
    return 0;
  }
}

uLong zip_write(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T zip_tell(voidpf, voidpf stream) { return input(stream).pos; }

long zip_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto& in = input(stream);
  std::uint64_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = in.pos;
  if (origin == ZLIB_FILEFUNC_SEEK_END) base = in.length;
  if (offset > in.length - std::min(base, in.length)) return -1;
  in.pos = base + offset;
  return 0;
}

int zip_close(voidpf, voidpf) { return 0; }

int zip_error(voidpf, voidpf stream) { return input(stream).failure ? 1 : 0; }

}  // namespace

ZipArchive::ZipArchive(os::File& file) : in_{file, file.length(), 0, nullptr, {}, 0} {
  zlib_filefunc64_def io{zip_open, zip_read,  zip_write, zip_tell,
                         zip_seek, zip_close, zip_error, &in_};
  zip_ = unzOpen2_64("", &io);
  if (zip_ == nullptr) {
    rethrow_failure();
    throw NotTextFile(file.path(), "is a damaged zip archive, not a text file");
  }
  try {
    read_directory();
  } catch (...) {
    unzClose(zip_);
    throw;
  }
}

ZipArchive::~ZipArchive() { unzClose(zip_); }

void ZipArchive::read_directory() {
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(zip_, &global) != UNZ_OK) unreadable();
  if (global.number_entry > kMostZipEntries) {
    throw NotTextFile(in_.file.path(),
                      "is a zip archive of " + std::to_string(global.number_entry) +
                          " entries, more than the " + std::to_string(kMostZipEntries) +
                          " a document may hold");
  }
  std::array<char, kLongestName + 1> name{};
  int rc = unzGoToFirstFile(zip_);
  for (; rc == UNZ_OK; rc = unzGoToNextFile(zip_)) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip_, &info, name.data(), name.size(), nullptr, 0, nullptr, 0) !=
        UNZ_OK) {
      unreadable();
    }
    if (info.size_filename > kLongestName) continue;
    unz64_file_pos at{};
    if (unzGetFilePos64(zip_, &at) != UNZ_OK) unreadable();
    places_.try_emplace(std::string(name.data(), info.size_filename),
                        Place{at.pos_in_zip_directory, at.num_of_file});
  }
  rethrow_failure();
  if (rc != UNZ_END_OF_LIST_OF_FILE && rc != UNZ_OK) unreadable();
}

bool ZipArchive::go_to(std::string_view name) {
  const auto it = places_.find(name);
  if (it == places_.end()) return false;
  unz64_file_pos at{it->second.directory_at, it->second.number};
  const int rc = unzGoToFilePos64(zip_, &at);
  rethrow_failure();
  if (rc != UNZ_OK) unreadable();
  return true;
}

void ZipArchive::rethrow_failure() {
  if (in_.failure) std::rethrow_exception(std::exchange(in_.failure, nullptr));
}

void ZipArchive::unreadable() {
  rethrow_failure();
  throw NotTextFile(in_.file.path(), "is a document that cannot be read (damaged or encrypted)");
}

bool ZipArchive::has(std::string_view name) { return places_.contains(name); }

void ZipArchive::read(std::string_view name, const std::function<bool(std::string_view)>& take) {
  if (!go_to(name)) unreadable();
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    unreadable();
  }
  // minizip would give an encrypted entry's bytes as they are, and those
  // of a method it cannot unpack raw: both are refused here.
  const bool encrypted = (info.flag & 1) != 0;
  const bool known_method = info.compression_method == 0 || info.compression_method == Z_DEFLATED;
  if (encrypted || !known_method || unzOpenCurrentFile(zip_) != UNZ_OK) unreadable();
  // Closes the entry however the reading ends; the check of its CRC is
  // below, once it has been read to its end.
  struct Closer {
    unzFile zip;
    bool open = true;
    ~Closer() {
      if (open) unzCloseCurrentFile(zip);
    }
  } closer{zip_};
  std::vector<char> chunk(kChunkBytes);
  for (;;) {
    const int n = unzReadCurrentFile(zip_, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (n < 0) unreadable();
    rethrow_failure();
    if (n == 0) {
      closer.open = false;
      if (unzCloseCurrentFile(zip_) != UNZ_OK) unreadable();
      take({});
      return;
    }
    if (!take(std::string_view(chunk.data(), static_cast<std::size_t>(n)))) return;
  }
}

std::string ZipArchive::head(std::string_view name, std::size_t max) {
  std::string bytes;
  if (!has(name)) return bytes;
  read(name, [&](std::string_view chunk) {
    bytes.append(chunk.substr(0, max - bytes.size()));
    return bytes.size() < max && !chunk.empty();
  });
  return bytes;
}

}  // namespace quillet::text

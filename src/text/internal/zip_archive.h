// The entries of a zip archive, read through the file interface with
// minizip (zlib's own zip reader): stored and deflated entries only, never
// an encrypted one, a chunk at a time so that nothing is held whole. A
// word processor's documents are such archives.
//
// The archive's directory is read once, when it is opened, and only an
// archive of at most kMostZipEntries entries is read at all: each look-up
// of a name would otherwise walk the whole directory again, and an archive
// of hundreds of thousands of entries would cost minutes.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/file_system.h"

namespace quillet::text {

// More entries than any word processor's document holds (a few dozen, a
// few hundred with many pictures).
inline constexpr std::uint64_t kMostZipEntries = 10000;

class ZipArchive {
 public:
  // Opens the archive in `file` and reads its directory. Throws
  // NotTextFile when it is no zip archive that can be read or holds more
  // than kMostZipEntries entries, os::FileError when a read fails.
  explicit ZipArchive(os::File& file);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // True when the archive holds an entry of exactly this name.
  bool has(std::string_view name);

  // Gives the bytes of the entry `name` to `take` a chunk at a time, then
  // one empty chunk at its end, until `take` returns false. Throws
  // NotTextFile when the entry is not there or cannot be read (damaged,
  // encrypted, packed by another method, its CRC wrong) and
  // rethrows what `take` or a read of the file throws.
  void read(std::string_view name, const std::function<bool(std::string_view)>& take);

  // The first bytes of the entry `name` (at most `max`), or empty.
  std::string head(std::string_view name, std::size_t max);

  // What the archive's callbacks share; public so that they can name it.
  struct Input {
    os::File& file;
    std::uint64_t length = 0;
    std::uint64_t pos = 0;
    std::exception_ptr failure;  // a failed read, rethrown once minizip returns
    // The bytes read ahead from window_at: minizip reads the directory a
    // field at a time, and each would otherwise be a read of the file.
    std::vector<std::uint8_t> window;
    std::uint64_t window_at = 0;
  };

 private:
  [[noreturn]] void unreadable();
  void rethrow_failure();
  void read_directory();
  // Makes the entry `name` the current one; false when there is none.
  bool go_to(std::string_view name);

  // Where each entry starts, by name (the first of two of one name, as
  // minizip's own look-up finds it). Names longer than any a document's
  // part has are left out.
  struct Place {
    std::uint64_t directory_at = 0;
    std::uint64_t number = 0;
  };
  std::map<std::string, Place, std::less<>> places_;
  Input in_;
  void* zip_ = nullptr;
};

}  // namespace quillet::text

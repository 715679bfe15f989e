// The entries of a zip archive, read through the file interface with
// minizip (zlib's own zip reader): stored and deflated entries only, never
// an encrypted one, a chunk at a time so that nothing is held whole. A
// word processor's documents are such archives.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "paf/file_system.h"

namespace quillet::notes {

class ZipArchive {
 public:
  // Opens the archive in `file`. Throws NotTextFile when it is no zip
  // archive that can be read, paf::FileError when a read fails.
  explicit ZipArchive(paf::File& file);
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
    paf::File& file;
    std::uint64_t length = 0;
    std::uint64_t pos = 0;
    std::exception_ptr failure;  // a failed read, rethrown once minizip returns
  };

 private:
  [[noreturn]] void unreadable();
  void rethrow_failure();

  Input in_;
  void* zip_ = nullptr;
};

}  // namespace quillet::notes

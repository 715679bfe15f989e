// Whole-file copies and digests over the file interface, for the backup of
// a database and its undo: a copy is written to a new file, given the
// source's mode, synced, and read back to prove it holds the source's
// bytes before anything relies on it.
#pragma once

#include <cstdint>
#include <string>

#include "backup/sha256.h"
#include "paf/file_system.h"

namespace quillet::backup {

// A file's size and SHA-256 (hexadecimal).
struct FileState {
  std::uint64_t size = 0;
  std::string sha256;
  bool operator==(const FileState&) const = default;
};

// The state of the file at the host path `path` (read-only).
FileState measure(paf::FileSystem& fs, const std::string& path);

// Copies `from` to the new file `to` (which must not exist) with the mode
// of `from`, syncs it and reads it back. Returns the state of what was
// copied. A copy that does not read back as its source throws FileError
// (write, EIO).
FileState copy_file(paf::FileSystem& fs, const std::string& from, const std::string& to);

// Writes `text` to the new file `to` with `mode` and syncs it.
void write_new_file(paf::FileSystem& fs, const std::string& to, const std::string& text,
                    unsigned mode);

// The whole of a small text file.
std::string read_whole(paf::FileSystem& fs, const std::string& path);

}  // namespace quillet::backup

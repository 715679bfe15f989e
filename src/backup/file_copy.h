// Whole-file copies and digests over the file interface, for the backup of
// a database and its undo. A backup's copy is a new file in the backup's
// folder, readable by its owner only, synced and read back to prove it
// holds the source's bytes before anything relies on it. An undo writes
// a copy's bytes into the existing file, so the file keeps its inode,
// links, owner, group and mode.
#pragma once

#include <cstdint>
#include <string>

#include "backup/sha256.h"
#include "os/file_system.h"

namespace quillet::backup {

// A file's size and SHA-256 (hexadecimal).
struct FileState {
  std::uint64_t size = 0;
  std::string sha256;
  bool operator==(const FileState&) const = default;
};

// The state of a file as it is now.
FileState measure(os::File& file);
// The state of the file at the host path `path` (read-only).
FileState measure(os::FileSystem& fs, const std::string& path);
// The state of the file `name` in `dir`, not through a link.
FileState measure(os::Directory& dir, const std::string& name);

// Copies the file at the host path `from` to the new file `name` in `dir`
// with `mode`, syncs it and reads it back. Returns the state of what was
// copied. A copy that does not read back as its source throws FileError
// (write, EIO).
FileState copy_file(os::FileSystem& fs, const std::string& from, os::Directory& dir,
                    const std::string& name, unsigned mode);

// Writes the whole of `from` over `to` from its first byte, cuts `to` to
// that length and syncs it. Returns the state of what was written.
FileState overwrite(os::File& from, os::File& to);

// Writes `text` to the new file `name` in `dir` with `mode`; synced when
// `sync`.
void write_new_file(os::Directory& dir, const std::string& name, const std::string& text,
                    unsigned mode, bool sync = true);

// The whole of a small text file in `dir`, not through a link.
std::string read_whole(os::Directory& dir, const std::string& name);

}  // namespace quillet::backup

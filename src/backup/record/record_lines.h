// The lines of a stretch of a file, read in chunks of a bounded size, so
// that a run's record of any length is read with a small buffer: at most
// one line and one chunk are held.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "os/file_system.h"

namespace quillet::backup {

class RecordLines {
 public:
  // Longer than any line a run's record holds (a text's line in
  // hexadecimal, a run's RINs): a longer one is no line of a record.
  static constexpr std::size_t kMostLineBytes = 1024 * 1024;

  // The lines of `file` from byte `from` up to byte `to` (its end when
  // not given).
  RecordLines(os::File& file, std::uint64_t from, std::uint64_t to = UINT64_MAX);

  // The next line without its '\n', valid until the next call; nothing
  // where the bytes end before a '\n' or the line is longer than
  // kMostLineBytes. Throws FileError when a read fails.
  std::optional<std::string_view> next();
  // The file's offset of the first byte after the lines taken.
  std::uint64_t at() const { return base_ + pos_; }

 private:
  // Reads the next chunk after what is held; false at the end.
  bool fill();

  os::File& file_;
  std::uint64_t to_;
  std::string buffer_;
  std::uint64_t base_;    // the file's offset of buffer_[0]
  std::size_t pos_ = 0;   // where the next line starts in buffer_
  std::size_t scan_ = 0;  // where the look for its '\n' goes on
  bool ended_ = false;
};

}  // namespace quillet::backup

// A file of fixed-length records numbered from 1 over the file interface,
// with a read-ahead window so that a scan of every record costs a few
// hundred File::read_at calls, not one per record. The window adapts: a
// read that lands somewhere new fills a small one (a run reads a single
// record or header for each individual, and a 32 KiB read for 92 bytes is
// waste), and each read that carries on where the last window ended
// doubles it, up to the full size, so a scan still costs few reads.
// Writes go straight to the file (one File::write_at per call, so a block
// of two records or a run of new blocks is one write) and keep the window
// coherent with them.
//
// A read that reaches past the end of the file is no failure: the missing
// bytes read as zero and the result says so. Failures of the machine throw
// FileError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "os/file_error.h"
#include "os/file_system.h"

namespace quillet::paf {

// One record as read, with the outcome of reading someone else's file.
template <class Record>
struct RecordRead {
  Record record{};        // zero bytes wherever the file ends
  bool past_end = false;  // some or all of the record lies beyond the end
};

class RecordFile {
 public:
  static constexpr std::size_t kDefaultWindow = 32 * 1024;
  // What a read that does not carry on a scan fills: about a page, in
  // whole records, and never less than the read itself.
  static constexpr std::size_t kFirstWindow = 4 * 1024;

  // REQUIRES: file != nullptr, record_size > 0.
  RecordFile(std::unique_ptr<os::File> file, std::size_t record_size,
             std::size_t window_bytes = kDefaultWindow);
  RecordFile(RecordFile&&) noexcept;
  RecordFile& operator=(RecordFile&&) noexcept;
  ~RecordFile();

  std::size_t record_size() const { return record_size_; }
  const std::string& path() const;

  // Length in bytes. Measured once, then kept up to date by this object's
  // own writes (nothing else writes the file while it is open).
  std::uint64_t length();
  // length / record size, as a real number: a partial last record gives a
  // fraction.
  double record_count();

  // Reads out.size() bytes (one or more whole records) starting at record
  // `first` (from 1) into `out`; bytes beyond the end of the file are set
  // to zero. Returns how many bytes lay inside the file.
  // REQUIRES: out.size() is a multiple of record_size(). A record number of
  // 0 throws FileError (read, EINVAL).
  std::size_t read(std::uint32_t first, std::span<std::uint8_t> out);

  // Writes one or more whole consecutive records from record `first` in a
  // single File::write_at; a write beyond the end extends the file.
  // REQUIRES: bytes.size() is a multiple of record_size().
  void write(std::uint32_t first, std::span<const std::uint8_t> bytes);

  void sync();
  // Cuts the file to `length` bytes.
  void truncate(std::uint64_t length);
  // Closes the file; later operations fail with FileError.
  void close();

  // Byte offset of record r: (r - 1) x record size.
  std::uint64_t offset_of(std::uint32_t record) const;

 private:
  void check_record(std::uint32_t record, os::FileOp op) const;
  void forget_window() { window_valid_ = false; }

  std::size_t window_size(std::uint64_t offset, std::size_t wanted) const;

  std::unique_ptr<os::File> file_;
  std::size_t record_size_;
  std::size_t capacity_;                    // the most bytes a window holds
  std::unique_ptr<std::uint8_t[]> window_;  // allocated as the window grows
  std::size_t allocated_ = 0;               // bytes of window_
  std::uint64_t window_start_ = 0;
  std::size_t window_asked_ = 0;   // bytes the window's read asked for
  std::size_t window_filled_ = 0;  // bytes of window_ that came from the file
  bool window_valid_ = false;
  // Where the last window's read ended and what it asked for, kept after
  // it is forgotten: a read that starts there carries on a scan.
  std::uint64_t last_end_ = 0;
  std::size_t last_asked_ = 0;
  std::uint64_t length_ = 0;
  bool length_known_ = false;
};

// Finds the file named by the DOS-style `path` without regard to case and
// opens it with `mode`. A name that is not there, or a directory that is
// not there, throws FileError (open, ENOENT).
std::unique_ptr<os::File> open_found(os::FileSystem& fs, const std::string& path,
                                     os::OpenMode mode);
// The host path under which open_found finds `path`; throws as it does.
std::string find_or_fail(os::FileSystem& fs, const std::string& path);

// Record access to a file that someone else holds open (the session keeps
// the files of a run, so that finish_run and reset_all close them): the
// record file reads and writes it, and closing the record file does not
// close it. REQUIRES: `held` outlives the record file.
inline RecordFile borrow_records(os::File& held, std::size_t record_size) {
  return RecordFile(std::make_unique<os::BorrowedFile>(held), record_size);
}

}  // namespace quillet::paf

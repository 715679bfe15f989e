/*
 * Turns record numbers into byte offsets and serves reads from one in-memory window over the file,
 * refilling it when a request falls outside. Writes go to the file first and only then update the
 * cached length and window, so memory never runs ahead of the disk. Whatever makes the window
 * doubtful, such as a failed write, growth past a short window, truncation or closing, drops it,
 * and the next windowed read fetches afresh.
 */
#include "paf/record_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "paf/dos_path.h"

namespace quillet::paf {

RecordFile::RecordFile(std::unique_ptr<os::File> file, std::size_t record_size,
                       std::size_t window_bytes)
    : file_(std::move(file)),
      record_size_(record_size),
      // The window holds at least one record, and whole records only.
      capacity_(std::max(record_size, window_bytes - window_bytes % record_size)) {}

RecordFile::RecordFile(RecordFile&&) noexcept = default;
RecordFile& RecordFile::operator=(RecordFile&&) noexcept = default;
RecordFile::~RecordFile() = default;

const std::string& RecordFile::path() const { return file_->path(); }

// Record 0 would wrap to a huge offset here, which is why read and write call check_record first.
std::uint64_t RecordFile::offset_of(std::uint32_t record) const {
  return (std::uint64_t{record} - 1) * record_size_;
}

void RecordFile::check_record(std::uint32_t record, os::FileOp op) const {
  if (record == 0) throw os::FileError(op, path(), EINVAL, "there is no record 0");
}

std::uint64_t RecordFile::length() {
  if (!length_known_) {
    length_ = file_->length();
    length_known_ = true;
  }
  return length_;
}

double RecordFile::record_count() {
  return static_cast<double>(length()) / static_cast<double>(record_size_);
}

// With 92-byte records the first window is 4048 bytes (44 records); a scan then asks for 8096,
// 16192 and 32384, and stays at the default capacity of 32752.
std::size_t RecordFile::window_size(std::uint64_t offset, std::size_t wanted) const {
  const bool scan = last_asked_ > 0 && offset == last_end_;
  const std::size_t size = scan ? 2 * last_asked_ : kFirstWindow - kFirstWindow % record_size_;
  return std::min(capacity_, std::max({size, wanted, record_size_}));
}

std::size_t RecordFile::read(std::uint32_t first, std::span<std::uint8_t> out) {
  check_record(first, os::FileOp::read);
  const std::uint64_t offset = offset_of(first);

  // A request larger than the window can ever be goes straight to the file and leaves the window
  // and the scan state as they were.
  if (out.size() > capacity_) {
    const std::size_t got = file_->read_at(offset, out);
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), std::uint8_t{0});
    return got;
  }

  // Compared with the bytes asked for, not those filled, so repeated reads just past the end of
  // the file are answered without touching it.
  const bool inside = window_valid_ && offset >= window_start_ &&
                      offset + out.size() <= window_start_ + window_asked_;
  if (!inside) {
    // Dropped before the refill, so a read that throws cannot leave half-overwritten bytes marked
    // valid.
    forget_window();
    const std::size_t size = window_size(offset, out.size());
    if (allocated_ < size) {
      // Not zeroed: only the bytes that came from the file are ever used.
      window_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
      allocated_ = size;
    }
    window_filled_ = file_->read_at(offset, std::span(window_.get(), size));
    window_start_ = offset;
    window_asked_ = size;
    window_valid_ = true;
    last_end_ = offset + size;
    last_asked_ = size;
  }

  // A window filled short of what it asked for ended at the end of the
  // file, so whatever lies behind window_filled_ is past the end.
  const auto from = static_cast<std::size_t>(offset - window_start_);
  // The comparison comes first because the unsigned subtraction would wrap when the request starts
  // behind the filled part.
  const std::size_t got = from >= window_filled_ ? 0 : std::min(out.size(), window_filled_ - from);
  std::memcpy(out.data(), window_.get() + from, got);
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), std::uint8_t{0});
  return got;
}

void RecordFile::write(std::uint32_t first, std::span<const std::uint8_t> bytes) {
  check_record(first, os::FileOp::write);
  const std::uint64_t offset = offset_of(first);
  const std::uint64_t end = offset + bytes.size();
  try {
    file_->write_at(offset, bytes);
  } catch (...) {
    // Part of the write may have reached the file: what it holds is unknown.
    forget_window();
    length_known_ = false;
    throw;
  }
  if (length_known_) length_ = std::max(length_, end);

  if (!window_valid_) return;
  const std::uint64_t filled_end = window_start_ + window_filled_;
  if (window_filled_ < window_asked_ && end > filled_end) {
    // The file grew where the window believed it ended.
    forget_window();
    return;
  }
  // Only the overlap of the write and the filled bytes is patched.
  const std::uint64_t lo = std::max(offset, window_start_);
  const std::uint64_t hi = std::min(end, filled_end);
  if (lo < hi) {
    std::memcpy(window_.get() + (lo - window_start_), bytes.data() + (lo - offset), hi - lo);
  }
}

void RecordFile::sync() { file_->sync(); }

void RecordFile::truncate(std::uint64_t length) {
  forget_window();
  length_known_ = false;
  file_->truncate(length);
}

// Without the window, a later read has to reach the closed file instead of being answered from
// memory.
void RecordFile::close() {
  forget_window();
  file_->close();
}

// The error carries the path as the caller gave it, not the host form.
std::string find_or_fail(os::FileSystem& fs, const std::string& path) {
  os::Found found = fs.find(host_path(path));
  if (found.kind != os::Found::Kind::file) throw os::FileError(os::FileOp::open, path, ENOENT);
  return std::move(found.path);
}

std::unique_ptr<os::File> open_found(os::FileSystem& fs, const std::string& path,
                                     os::OpenMode mode) {
  return fs.open(find_or_fail(fs, path), mode);
}

}  // namespace quillet::paf

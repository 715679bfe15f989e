#include "text/internal/read_ahead.h"

#include <algorithm>

namespace quillet::text {
namespace {

// A chunk of the decoder (64 KiB) from behind the longest byte order
// mark, and a little more.
constexpr std::uint64_t kHeldBytes = 64 * 1024 + 16;

}  // namespace

ReadAhead::ReadAhead(os::File& file) : file_(file), length_(file.length()) {
  // A small file is read to the length it had when it was opened, and no
  // further: a read past that only to find its end would cost as much as
  // the text itself. A file that says it holds nothing may still have
  // bytes to read (some system files do) and is read as any other.
  const bool small = length_ > 0 && length_ <= kHeldBytes;
  held_.resize(static_cast<std::size_t>(small ? length_ : kHeldBytes));
  const std::size_t n = file_.read_at(0, held_);
  whole_ = n < held_.size() || small;
  held_.resize(n);
}

std::size_t ReadAhead::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
  const std::uint64_t held = held_.size();
  if (offset + out.size() > held && !whole_) return file_.read_at(offset, out);
  if (offset >= held) return 0;
  const std::size_t n =
      static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), held - offset));
  std::copy_n(held_.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
  return n;
}

}  // namespace quillet::text

/*
 * Hands out a stretch of a file line by line from one buffer: next() looks for a '\n' in what is
 * held and calls fill() for another chunk when it finds none.
 */
#include "backup/record/record_lines.h"

#include <algorithm>
#include <span>

namespace quillet::backup {
namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

}  // namespace

RecordLines::RecordLines(os::File& file, std::uint64_t from, std::uint64_t to)
    : file_(file), to_(to), base_(from) {}

std::optional<std::string_view> RecordLines::next() {
  for (;;) {
    const std::size_t newline = buffer_.find('\n', scan_);
    if (newline != std::string::npos) {
      // A chunk can complete a line that was still under the limit before it, so the length is
      // checked here as well as before reading on.
      if (newline - pos_ > kMostLineBytes) return std::nullopt;
      const std::string_view line(buffer_.data() + pos_, newline - pos_);
      pos_ = scan_ = newline + 1;
      return line;
    }
    if (buffer_.size() - pos_ > kMostLineBytes || !fill()) return std::nullopt;
  }
}

bool RecordLines::fill() {
  if (ended_) return false;
  // What is held before the line under way is done with.
  buffer_.erase(0, pos_);
  base_ += pos_;
  pos_ = 0;
  // fill() runs only when what is held has no '\n', so the look goes on at the new bytes.
  scan_ = buffer_.size();
  const std::uint64_t end = base_ + buffer_.size();
  const std::size_t want =
      static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, to_ > end ? to_ - end : 0));
  if (want == 0) {
    ended_ = true;
    return false;
  }
  const std::size_t held = buffer_.size();
  buffer_.resize(held + want);
  const std::size_t n =
      file_.read_at(end, std::span(reinterpret_cast<std::uint8_t*>(buffer_.data() + held), want));
  buffer_.resize(held + n);
  if (n == 0) ended_ = true;
  return n > 0;
}

}  // namespace quillet::backup

// The text file line reader: a byte at a time out of large chunks, with
// the line end rules described in text_lines.h.
#include "notes/text_lines.h"

namespace quillet::notes {
namespace {

constexpr std::uint8_t kCr = 0x0d;
constexpr std::uint8_t kLf = 0x0a;

}  // namespace

TextLineReader::TextLineReader(paf::File& file, std::size_t chunk_bytes)
    : file_(file), buffer_(chunk_bytes == 0 ? 1 : chunk_bytes) {}

void TextLineReader::fill() {
  if (eof_) return;
  size_ = file_.read_at(file_offset_, buffer_);
  pos_ = 0;
  file_offset_ += size_;
  // read_at returns fewer bytes only where the file ends.
  if (size_ < buffer_.size()) eof_ = true;
}

int TextLineReader::peek() {
  for (;;) {
    if (pos_ == size_) fill();
    if (pos_ == size_) return -1;
    if (buffer_[pos_] != 0) return buffer_[pos_];
    ++pos_;
  }
}

bool TextLineReader::at_end() { return peek() < 0; }

std::optional<TextLine> TextLineReader::next() {
  if (at_end()) return std::nullopt;
  TextLine line;
  for (int c = peek(); c >= 0; c = peek()) {
    ++pos_;
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == kLf) return line;
    if (byte == kCr) {
      if (peek() == kLf) ++pos_;
      return line;
    }
    if (line.bytes.size() < kMaxLineBytes) {
      line.bytes.push_back(static_cast<char>(byte));
    } else {
      line.too_long = true;
    }
  }
  return line;
}

}  // namespace quillet::notes

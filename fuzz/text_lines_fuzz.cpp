// Fuzzes the text line reader: over any file, read in chunks of any size,
// it gives the lines that a plain reading of the rules gives (zero bytes
// dropped; CR LF, LF and CR end a line; the end of the file ends the last
// one; a line cut at kMaxLineBytes and marked too long).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz_check.h"
#include "memory_file.h"
#include "notes/text_lines.h"

namespace {

using quillet::notes::kMaxLineBytes;
using quillet::notes::TextLine;

// The rules of text_lines.h, read as plainly as they are written.
std::vector<TextLine> expected_lines(const std::vector<std::uint8_t>& file) {
  std::vector<std::uint8_t> bytes;
  for (std::uint8_t b : file) {
    if (b != 0) bytes.push_back(b);
  }
  std::vector<TextLine> lines;
  std::size_t i = 0;
  while (i < bytes.size()) {
    TextLine line;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') {
      if (line.bytes.size() < kMaxLineBytes) {
        line.bytes.push_back(static_cast<char>(bytes[i]));
      } else {
        line.too_long = true;
      }
      ++i;
    }
    if (i < bytes.size() && bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    if (i < bytes.size()) ++i;
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillet::fuzz::check;
  if (size == 0) return 0;
  // The first byte sets the reader's chunk size, so that line ends, zero
  // bytes and CR LF pairs fall across chunk borders.
  const std::size_t chunk = data[0] == 0 ? 64 * 1024 : data[0];
  const std::vector<std::uint8_t> file(data + 1, data + size);
  quillet::fuzz::MemoryFile f(file);
  quillet::notes::TextLineReader reader(f, chunk);

  const std::vector<TextLine> want = expected_lines(file);
  for (const TextLine& w : want) {
    check(!reader.at_end(), "the reader ends early");
    const std::optional<TextLine> got = reader.next();
    check(got.has_value(), "a line is missing");
    check(got->bytes == w.bytes && got->too_long == w.too_long, "a line reads otherwise");
  }
  check(reader.at_end() && !reader.next().has_value(), "the reader gives more lines");
  return 0;
}

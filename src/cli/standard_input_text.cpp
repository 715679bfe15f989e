#include "cli/internal/standard_input_text.h"

#include <cstdint>
#include <vector>

#include "os/memory_file.h"
#include "text/not_text_file.h"
#include "text/read_text.h"

namespace quillet::cli {

text::RunText read_standard_input(std::istream& in, text::TextEncoding encoding) {
  std::vector<std::uint8_t> bytes;
  constexpr std::size_t kChunk = 64 * 1024;
  std::vector<char> chunk(kChunk);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + in.gcount());
    // A text file is refused past this much before its 705th line; what is
    // piped in is held in memory, so no more is taken.
    if (bytes.size() > text::kMaxTextFileBytes) {
      throw text::NotTextFile(kStandardInputName, "is too large: more than 16 MiB");
    }
  }
  os::MemoryFile file(std::move(bytes), kStandardInputName);
  return text::read_run_text(file, encoding);
}

}  // namespace quillet::cli

#include "cli/standard_input_text.h"

#include <cstdint>
#include <vector>

#include "notes/not_text_file.h"
#include "notes/read_text.h"
#include "paf/memory_file.h"

namespace quillet::cli {

notes::RunText read_standard_input(std::istream& in, notes::TextEncoding encoding) {
  std::vector<std::uint8_t> bytes;
  constexpr std::size_t kChunk = 64 * 1024;
  std::vector<char> chunk(kChunk);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + in.gcount());
    // A text file is refused past this much before its 705th line; what is
    // piped in is held in memory, so no more is taken.
    if (bytes.size() > notes::kMaxTextFileBytes) {
      throw notes::NotTextFile(kStandardInputName, "is too large: more than 16 MiB");
    }
  }
  paf::MemoryFile file(std::move(bytes), kStandardInputName);
  return notes::read_run_text(file, encoding);
}

}  // namespace quillet::cli

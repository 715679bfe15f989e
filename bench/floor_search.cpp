// quillet_floor_search DIR WORD [regex]: the floor of quillet search, for
// scripts/bench: NOTES2.DAT read once from start to end, 1 MiB at a time,
// each block's text decoded into its lines as the notes format stores them
// and each line matched: for WORD letter case aside, or as an extended
// regular expression. It follows no chain and names no one, so it is less
// than any search of the notes can do.
#include <fcntl.h>
#include <regex.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "paf/note_block.h"
#include "paf/note_text.h"

namespace {

bool has_word(const std::string& line, const std::string& word) {
  if (word.size() > line.size()) return false;
  for (std::size_t i = 0; i + word.size() <= line.size(); ++i) {
    if (strncasecmp(line.data() + i, word.data(), word.size()) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s DIR WORD [regex]\n", argv[0]);
    return 2;
  }
  const std::string path = std::string(argv[1]) + "/NOTES2.DAT";
  const std::string word = argv[2];
  const bool as_regex = argc == 4;
  regex_t re{};
  if (as_regex && regcomp(&re, word.c_str(), REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) return 2;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(path.c_str());
    return 1;
  }
  std::vector<std::uint8_t> mib(1 << 20);
  std::vector<std::uint8_t> text;
  std::size_t hits = 0;
  for (off_t at = 0;; at += static_cast<off_t>(mib.size())) {
    const ssize_t n = pread(fd, mib.data(), mib.size(), at);
    if (n <= 0) break;
    for (std::size_t b = 0; b + quillet::paf::kNoteBlockSize <= static_cast<std::size_t>(n);
         b += quillet::paf::kNoteBlockSize) {
      const std::span<const std::uint8_t> block(mib.data() + b, quillet::paf::kNoteBlockSize);
      text.assign(block.begin() + 2, block.begin() + 128);
      text.insert(text.end(), block.begin() + 128, block.end());
      for (const std::string& line : quillet::paf::stream_lines(text)) {
        const bool hit =
            as_regex ? regexec(&re, line.c_str(), 0, nullptr, 0) == 0 : has_word(line, word);
        if (hit) ++hits;
      }
    }
  }
  close(fd);
  if (as_regex) regfree(&re);
  std::printf("%zu\n", hits);
  return 0;
}

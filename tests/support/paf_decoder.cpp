#include "support/paf_decoder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>

#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The file of that name in `dir`, found without regard to case as the
// program finds it.
std::optional<Bytes> load(const std::string& dir, const std::string& name) {
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (upper(e.path().filename().string()) == upper(name)) {
      const std::string s = read_file(e.path().string());
      return Bytes(s.begin(), s.end());
    }
  }
  return std::nullopt;
}

std::uint16_t u16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// The header's last_block, read the plain way: blanks, then digits.
std::uint32_t header_last_block(const Bytes& notes) {
  std::uint32_t n = 0;
  std::size_t i = 1;
  while (i < 11 && i < notes.size() && notes[i] == ' ') ++i;
  while (i < 11 && i < notes.size() && notes[i] >= '0' && notes[i] <= '9') {
    n = n * 10 + static_cast<std::uint32_t>(notes[i] - '0');
    ++i;
  }
  return n;
}

// First three zeros in bytes [from, to) of the file, as an offset.
std::optional<std::size_t> end_marker(const Bytes& b, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i + 3 <= to; ++i) {
    if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 0) return i;
  }
  return std::nullopt;
}

bool all_zero(const Bytes& b, std::size_t from, std::size_t to) {
  return std::all_of(b.begin() + static_cast<std::ptrdiff_t>(from),
                     b.begin() + static_cast<std::ptrdiff_t>(to),
                     [](std::uint8_t x) { return x == 0; });
}

struct Chain {
  std::vector<std::uint16_t> blocks;
  Bytes stream;
};

// Walks one chain, gathering its text and whatever is wrong with it.
// Kept whole: the decoder reads a chain in one place, on its own.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
Chain read_chain(const Bytes& notes, int rin, std::uint16_t first,
                 std::vector<std::string>& problems) {
  Chain chain;
  std::vector<bool> seen(65536, false);
  const std::string who = "RIN " + std::to_string(rin) + ": ";
  bool text_ended = false;
  std::uint16_t b = first;
  while (b != 0) {
    if (seen[b]) {
      problems.push_back(who + "the chain loops back to block " + std::to_string(b));
      break;
    }
    const std::size_t at = std::size_t{b} * 256;
    if (at + 128 > notes.size()) {
      problems.push_back(who + "block " + std::to_string(b) + " lies past the end of the file");
      break;
    }
    seen[b] = true;
    chain.blocks.push_back(b);
    const std::uint16_t next = u16(notes, at);
    if (text_ended) {
      problems.push_back(who + "the chain goes on to block " + std::to_string(b) +
                         " after its text ended");
    }
    const bool second_whole = at + 256 <= notes.size();
    if (!second_whole) {
      problems.push_back(who + "the second half of block " + std::to_string(b) +
                         " lies past the end of the file");
    }
    // First half from character 3, then the second half from character 1.
    const std::size_t areas[2][2] = {{at + 2, at + 128}, {at + 128, at + 256}};
    for (int half = 0; half < 2 && !text_ended; ++half) {
      const std::size_t from = areas[half][0];
      const std::size_t to = std::min(areas[half][1], notes.size());
      if (from >= to) break;
      const auto q = end_marker(notes, from, to);
      chain.stream.insert(chain.stream.end(), notes.begin() + static_cast<std::ptrdiff_t>(from),
                          notes.begin() + static_cast<std::ptrdiff_t>(q.value_or(to)));
      if (!q) continue;
      text_ended = true;
      const std::string where = half == 0 ? "first" : "second";
      if (!all_zero(notes, *q, to)) {
        problems.push_back(who + "bytes behind the end marker in the " + where + " half of block " +
                           std::to_string(b) + " are not zero");
      }
      if (half == 0 && second_whole && !all_zero(notes, at + 128, at + 256)) {
        problems.push_back(who + "the second half of block " + std::to_string(b) +
                           " is not zero behind an end marker in its first half");
      }
    }
    b = next;
  }
  return chain;
}

struct Decoded {
  std::vector<Lines> notes;
  std::vector<std::string> problems;
};

Decoded decode(const std::string& dir) {
  Decoded d;
  const auto indiv = load(dir, "INDIV2.DAT");
  if (!indiv) throw std::runtime_error("no INDIV2.DAT in " + dir);
  const auto notes_file = load(dir, "NOTES2.DAT");
  const Bytes notes = notes_file.value_or(Bytes{});
  if (!notes_file) d.problems.push_back("there is no NOTES2.DAT");

  const std::size_t count = indiv->size() / 92 > 0 ? indiv->size() / 92 - 1 : 0;
  const std::uint32_t last = header_last_block(notes);
  std::map<std::uint16_t, int> owner;
  for (std::size_t i = 0; i < count; ++i) {
    const int rin = static_cast<int>(i + 1);
    const std::uint16_t ref = u16(*indiv, (i + 1) * 92 + 90);
    const Chain chain = read_chain(notes, rin, ref, d.problems);
    for (std::uint16_t b : chain.blocks) {
      const auto [it, fresh] = owner.emplace(b, rin);
      if (!fresh) {
        d.problems.push_back("block " + std::to_string(b) + " belongs to RIN " +
                             std::to_string(it->second) + " and to RIN " + std::to_string(rin));
      }
      if (b > last) {
        d.problems.push_back("RIN " + std::to_string(rin) + ": block " + std::to_string(b) +
                             " lies above last_block " + std::to_string(last));
      }
    }
    d.notes.push_back(decode_stream(chain.stream));
  }
  return d;
}

}  // namespace

Lines decode_stream(std::span<const std::uint8_t> stream) {
  Lines lines;
  std::size_t i = 0;
  while (i < stream.size()) {
    const std::uint8_t marker = stream[i++];
    if (i >= stream.size()) break;  // a marker with nothing behind it holds no line
    if (marker == 0x01) lines.emplace_back();
    std::string line;
    while (i < stream.size() && stream[i] != 0) line.push_back(static_cast<char>(stream[i++]));
    ++i;  // the terminator
    lines.push_back(std::move(line));
  }
  return lines;
}

ChainNotes chain_notes(const std::vector<std::uint8_t>& notes, std::uint16_t first_block) {
  ChainNotes c;
  Chain chain = read_chain(notes, 0, first_block, c.problems);
  c.blocks = std::move(chain.blocks);
  c.stream = std::move(chain.stream);
  c.lines = decode_stream(c.stream);
  return c;
}

std::vector<Lines> all_notes(const std::string& dir) { return decode(dir).notes; }

Lines notes_of(const std::string& dir, int rin) {
  const auto notes = all_notes(dir);
  if (rin < 1 || static_cast<std::size_t>(rin) > notes.size()) {
    throw std::out_of_range("no RIN " + std::to_string(rin) + " in " + dir);
  }
  return notes[static_cast<std::size_t>(rin - 1)];
}

std::vector<std::string> check_database(const std::string& dir) { return decode(dir).problems; }

}  // namespace quillet::testing

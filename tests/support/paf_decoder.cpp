// The test decoder, written from the record layouts alone and on purpose
// in a shape of its own: the file is a list of whole records, a chain is
// first walked into its list of text areas, the areas are fed one byte at
// a time through a counter of zero runs that finds the end marker, and
// the stream is read into lines by a small state machine. Nothing here
// calls the PAF layer, so a fault in that layer's rule cannot hide by
// being copied here.
#include "support/paf_decoder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Record = std::span<const std::uint8_t>;

// The layouts, as their byte tables give them.
constexpr std::size_t kIndividualBytes = 92;  // INDIV2.DAT record
constexpr std::size_t kNotesRefAt = 90;       // u16 little-endian, first block
constexpr std::size_t kNoteBytes = 128;       // NOTES2.DAT record
constexpr std::size_t kLinkBytes = 2;         // next_block, first half offsets 0-1
constexpr std::size_t kHeaderFieldFrom = 1;   // last_block, header offsets 1-10
constexpr std::size_t kHeaderFieldTo = 11;
constexpr int kEndMarkerZeros = 3;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The file of that name in `dir`, found without regard to case as the
// program finds it.
std::optional<Bytes> load(const std::string& dir, const std::string& name) {
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (upper(e.path().filename().string()) != upper(name)) continue;
    const std::string s = read_file(e.path().string());
    return Bytes(s.begin(), s.end());
  }
  return std::nullopt;
}

unsigned little_endian_16(Record bytes, std::size_t at) {
  return unsigned{bytes[at]} + 256U * unsigned{bytes[at + 1]};
}

// NOTES2.DAT as numbered records: record n (from 1) exists only when the
// file holds all of its 128 bytes.
class NoteRecords {
 public:
  explicit NoteRecords(const Bytes& file) : file_(file) {}

  std::optional<Record> get(std::uint64_t n) const {
    if (n == 0 || n * kNoteBytes > file_.size()) return std::nullopt;
    return Record(file_).subspan((n - 1) * kNoteBytes, kNoteBytes);
  }
  // Block b is the pair of records 2b + 1 and 2b + 2.
  std::optional<Record> first_half(unsigned block) const { return get(2ULL * block + 1); }
  std::optional<Record> second_half(unsigned block) const { return get(2ULL * block + 2); }

  // last_block from header offsets 1-10: blanks, then digits; what follows
  // the digits is not read. No digits read as 0.
  std::uint64_t last_block() const {
    std::uint64_t n = 0;
    bool in_digits = false;
    for (std::size_t i = kHeaderFieldFrom; i < kHeaderFieldTo && i < file_.size(); ++i) {
      const std::uint8_t c = file_[i];
      if (!in_digits && c == ' ') continue;
      if (c < '0' || c > '9') break;
      in_digits = true;
      n = 10 * n + (c - '0');
    }
    return n;
  }

 private:
  const Bytes& file_;
};

// One text area of a chain: a record from the byte where its text begins.
struct Area {
  unsigned block = 0;
  bool first = true;  // the first half of its block
  Record text;        // the text bytes
};

// A chain walked into its text areas, in order, and its breaks.
struct Walk {
  std::vector<unsigned> blocks;
  std::vector<Area> areas;
  std::vector<std::string> problems;
};

// Follows the links from `first` until a zero link, a block seen before
// or a first half the file does not hold. A missing second half is told
// and ends the areas: text cannot be read on past it.
Walk walk(const NoteRecords& notes, const std::string& who, unsigned first) {
  Walk w;
  std::vector<char> visited(65536, 0);
  bool areas_open = true;
  for (unsigned b = first; b != 0;) {
    if (visited[b] != 0) {
      w.problems.push_back(who + "the chain loops back to block " + std::to_string(b));
      break;
    }
    const auto head = notes.first_half(b);
    if (!head) {
      w.problems.push_back(who + "block " + std::to_string(b) + " lies past the end of the file");
      break;
    }
    visited[b] = 1;
    w.blocks.push_back(b);
    const auto tail = notes.second_half(b);
    if (areas_open) w.areas.push_back({b, true, head->subspan(kLinkBytes)});
    if (!tail) {
      w.problems.push_back(who + "the second half of block " + std::to_string(b) +
                           " lies past the end of the file");
      areas_open = false;
    } else if (areas_open) {
      w.areas.push_back({b, false, *tail});
    }
    b = little_endian_16(*head, 0);
  }
  return w;
}

// Reads a chain's areas into its stream: zeros are held back until a byte
// other than zero follows them in the same area, and the third zero in a
// row ends the text. Then checks what lies behind the end.
struct Text {
  Bytes stream;
  std::optional<std::size_t> end_area;  // index of the area where the text ended
  std::size_t end_at = 0;               // offset of the end marker in that area's text
};

Text read_text(const std::vector<Area>& areas) {
  Text t;
  for (std::size_t a = 0; a < areas.size() && !t.end_area; ++a) {
    int zeros = 0;
    for (std::size_t i = 0; i < areas[a].text.size(); ++i) {
      const std::uint8_t byte = areas[a].text[i];
      if (byte == 0) {
        if (++zeros == kEndMarkerZeros) {
          t.end_area = a;
          t.end_at = i + 1 - kEndMarkerZeros;
          break;
        }
        continue;
      }
      t.stream.insert(t.stream.end(), static_cast<std::size_t>(zeros), std::uint8_t{0});
      zeros = 0;
      t.stream.push_back(byte);
    }
    if (!t.end_area) t.stream.insert(t.stream.end(), static_cast<std::size_t>(zeros), 0);
  }
  return t;
}

bool zero_only(Record bytes) {
  return std::none_of(bytes.begin(), bytes.end(), [](std::uint8_t x) { return x != 0; });
}

// The bytes after the end must be zero: the rest of the area that holds
// the marker and, when that is a first half, all of its second half. The
// chain must not go on to further blocks.
void check_behind_end(const Walk& w, const Text& t, const NoteRecords& notes,
                      const std::string& who, std::vector<std::string>& problems) {
  if (!t.end_area) return;
  const Area& end = w.areas[*t.end_area];
  const std::string block = std::to_string(end.block);
  if (!zero_only(end.text.subspan(t.end_at))) {
    problems.push_back(who + "bytes behind the end marker in the " +
                       (end.first ? "first" : "second") + " half of block " + block +
                       " are not zero");
  }
  const auto tail = notes.second_half(end.block);
  if (end.first && tail && !zero_only(*tail)) {
    problems.push_back(who + "the second half of block " + block +
                       " is not zero behind an end marker in its first half");
  }
  const auto at = std::find(w.blocks.begin(), w.blocks.end(), end.block);
  for (auto later = at + 1; later < w.blocks.end(); ++later) {
    problems.push_back(who + "the chain goes on to block " + std::to_string(*later) +
                       " after its text ended");
  }
}

struct Chain {
  std::vector<unsigned> blocks;
  Bytes stream;
  std::vector<std::string> problems;
};

Chain read_chain(const NoteRecords& notes, int rin, unsigned first) {
  const std::string who = "RIN " + std::to_string(rin) + ": ";
  Walk w = walk(notes, who, first);
  const Text t = read_text(w.areas);
  Chain c{w.blocks, t.stream, {}};
  check_behind_end(w, t, notes, who, c.problems);
  c.problems.insert(c.problems.end(), w.problems.begin(), w.problems.end());
  return c;
}

// Stored lines, read one byte at a time: a marker, then (once any byte
// follows it) the empty line it stands for and the characters up to a
// terminator; the end of the stream ends a line that has begun.
class LineReader {
 public:
  void take(std::uint8_t byte) {
    switch (state_) {
      case State::want_marker:
        gap_ = byte == 0x01;
        state_ = State::after_marker;
        return;
      case State::after_marker:
        if (gap_) lines_.emplace_back();
        line_.clear();
        state_ = State::in_line;
        [[fallthrough]];
      case State::in_line:
        if (byte != 0) {
          line_.push_back(static_cast<char>(byte));
          return;
        }
        lines_.push_back(line_);
        state_ = State::want_marker;
        return;
    }
  }
  Lines finish() {
    if (state_ == State::in_line) lines_.push_back(line_);
    return std::move(lines_);
  }

 private:
  enum class State { want_marker, after_marker, in_line };
  State state_ = State::want_marker;
  bool gap_ = false;
  std::string line_;
  Lines lines_;
};

struct Decoded {
  std::vector<Lines> notes;
  std::vector<std::string> problems;
};

Decoded decode(const std::string& dir) {
  const auto indiv = load(dir, "INDIV2.DAT");
  if (!indiv) throw std::runtime_error("no INDIV2.DAT in " + dir);
  const auto notes_file = load(dir, "NOTES2.DAT");
  Decoded d;
  if (!notes_file) d.problems.emplace_back("there is no NOTES2.DAT");
  const Bytes notes_bytes = notes_file.value_or(Bytes{});
  const NoteRecords notes(notes_bytes);
  const std::uint64_t last = notes.last_block();

  // Record 1 of INDIV2.DAT holds no individual: RIN r is record r + 1.
  const std::size_t records = indiv->size() / kIndividualBytes;
  std::vector<int> owner(65536, 0);
  for (std::size_t r = 2; r <= records; ++r) {
    const int rin = static_cast<int>(r - 1);
    const Record record = Record(*indiv).subspan((r - 1) * kIndividualBytes, kIndividualBytes);
    Chain c = read_chain(notes, rin, little_endian_16(record, kNotesRefAt));
    d.problems.insert(d.problems.end(), c.problems.begin(), c.problems.end());
    for (unsigned b : c.blocks) {
      if (owner[b] != 0) {
        d.problems.push_back("block " + std::to_string(b) + " belongs to RIN " +
                             std::to_string(owner[b]) + " and to RIN " + std::to_string(rin));
      } else {
        owner[b] = rin;
      }
      if (b > last) {
        d.problems.push_back("RIN " + std::to_string(rin) + ": block " + std::to_string(b) +
                             " lies above last_block " + std::to_string(last));
      }
    }
    d.notes.push_back(decode_stream(c.stream));
  }
  return d;
}

}  // namespace

Lines decode_stream(std::span<const std::uint8_t> stream) {
  LineReader reader;
  for (std::uint8_t byte : stream) reader.take(byte);
  return reader.finish();
}

ChainNotes chain_notes(const std::vector<std::uint8_t>& notes, std::uint16_t first_block) {
  Chain c = read_chain(NoteRecords(notes), 0, first_block);
  ChainNotes out;
  out.blocks.assign(c.blocks.begin(), c.blocks.end());
  out.stream = std::move(c.stream);
  out.lines = decode_stream(out.stream);
  out.problems = std::move(c.problems);
  return out;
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

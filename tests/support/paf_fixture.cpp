/*
 * Builds a complete set of four database files in memory and writes them to a directory. The
 * describing methods just collect people, marriages, raw blocks and header overrides; nothing
 * reaches the disk until write(), which makes most of the checks. Inside write() the order
 * matters: notes are allocated first and marriages resolved second, because both yield references
 * that the individuals' records store, and the name tree must exist before its entry numbers can
 * be looked up. Fixed-size records are filled with a pattern first and their known fields are then
 * laid over it.
 */
#include "support/paf_fixture.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string_view>

#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kIndivSize = 92;
constexpr std::size_t kNameSize = 21;
constexpr std::size_t kMarrSize = 28;
constexpr std::size_t kNameWidth = 17;
constexpr std::size_t kBlockText = 254;

// Never zero and never printable, so that a preserved byte cannot pass for
// text, a terminator or an end marker.
std::uint8_t pattern(std::size_t record, std::size_t offset) {
  // The mask keeps seven bits and 0x80 sets the top one: record 1, offset 5 gives 31 + 35 = 66 =
  // 0x42, stored as 0xC2.
  return static_cast<std::uint8_t>(0x80 | ((record * 31 + offset * 7) & 0x7F));
}

// Records count from 1, so record 1 starts at byte 0. The buffer must already be large enough, and
// the call overwrites the whole record, so it has to come before any field is put there.
void fill_pattern(Bytes& file, std::size_t record, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) file[(record - 1) * size + i] = pattern(record, i);
}

// Stores the low byte first: 300 (0x012C) becomes 2C 01. The parameter is wider than the field so
// that a value too large is refused instead of cut; a negative int cast by the caller arrives as a
// huge number and is refused too.
void put_u16(Bytes& b, std::size_t at, std::uint32_t v) {
  if (v > 0xFFFF) throw std::invalid_argument("a 16-bit field cannot hold " + std::to_string(v));
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Shorter text is padded with blanks to the full ten characters, so no pattern bytes remain inside
// the field.
void put_text10(Bytes& b, std::size_t at, std::string_view text) {
  if (text.size() > 10) throw std::invalid_argument("a header field holds 10 characters");
  for (std::size_t i = 0; i < 10; ++i) {
    b[at + i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
  }
}

std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    // Where char is signed, bytes from 0x80 up would compare as negative and escape the folding.
    const auto code = static_cast<unsigned char>(c);
    // Shifts every byte above 'Z', not just a to z: 'a' (97) becomes 'A' (65), and 0xE9 becomes
    // 0xC9.
    if (code > 90) c = static_cast<char>(code - 32);
  }
  return out;
}

// Name entries: entry 1 is the root and stands for "NAME"; the words that
// sort before it form a balanced left subtree, those after it a balanced
// right one.
class NameTree {
 public:
  explicit NameTree(const std::deque<FixtureIndividual>& people) {
    // Removes duplicates by exact spelling, so "Smith" and "SMITH" remain two entries although
    // they fold to the same key.
    std::set<std::string> words;
    for (const auto& p : people) {
      for (const auto* w : {&p.surname, &p.given1, &p.given2}) {
        if (w->empty()) continue;
        if (w->size() > kNameWidth) throw std::invalid_argument("name word too long: " + *w);
        words.insert(*w);
      }
    }
    std::vector<std::string> before, after;
    root_text_ = "NAME";
    bool root_taken = false;
    for (const auto& w : words) {
      const std::string key = folded(w);
      // The first word in byte order that folds to NAME lends its spelling to the root: of "NAME"
      // and "Name", the upper-case one becomes entry 1.
      if (key == "NAME" && !root_taken) {
        root_text_ = w;
        root_taken = true;
        entry_[w] = 1;
      } else if (key <= "NAME") {  // a second word folding to NAME goes left
        before.push_back(w);
      } else {
        after.push_back(w);
      }
    }
    auto by_key = [](const std::string& a, const std::string& b) {
      const std::string fa = folded(a), fb = folded(b);
      // Spellings with equal keys are ordered by their raw bytes, which makes the tree the same
      // for the same words. The set's own order will not do: it puts "JONES" before "John", while
      // the folded keys sort JOHN first.
      return fa != fb ? fa < fb : a < b;
    };
    std::sort(before.begin(), before.end(), by_key);
    std::sort(after.begin(), after.end(), by_key);
    // The root must be pushed before either subtree, since a node's entry number is its index plus
    // one. With John, Mary, JONES and SMITH the left words are John, JONES, Mary: JONES becomes
    // entry 2, John 3, Mary 4, and SMITH on the right 5.
    nodes_.push_back({root_text_, 0, 0});
    // The right side of the assignment is evaluated first, so nodes_[0] is looked up after build()
    // has grown the vector.
    nodes_[0].left = build(before, 0, before.size());
    nodes_[0].right = build(after, 0, after.size());
    // Entry numbers are 16 bits wide; build() may have cut some by now, but the throw comes before
    // one can be used.
    if (nodes_.size() > 0xFFFF) throw std::invalid_argument("too many name words");
  }

  std::uint16_t entry(const std::string& word) const {
    if (word.empty()) return 0;
    // Throws std::out_of_range for a word that none of the people given to the constructor has.
    return entry_.at(word);
  }

  Bytes file() const {
    // One extra record in front serves as the header, so entry e starts at byte e * 21: left link
    // at 0, text at 2 to 18, right link at 19.
    Bytes b((nodes_.size() + 1) * kNameSize);
    fill_pattern(b, 1, kNameSize);
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      const std::size_t at = (i + 1) * kNameSize;
      put_u16(b, at, nodes_[i].left);
      for (std::size_t c = 0; c < kNameWidth; ++c) {
        b[at + 2 + c] =
            static_cast<std::uint8_t>(c < nodes_[i].text.size() ? nodes_[i].text[c] : ' ');
      }
      put_u16(b, at + 19, nodes_[i].right);
    }
    return b;
  }

 private:
  struct Node {
    std::string text;
    std::uint16_t left;
    std::uint16_t right;
  };

  // Builds the subtree for words[lo, hi), which must be sorted, and returns its entry number, or 0
  // for an empty range. The middle word is the subtree's root and is numbered before its children.
  std::uint16_t build(const std::vector<std::string>& words, std::size_t lo, std::size_t hi) {
    if (lo >= hi) return 0;
    const std::size_t mid = lo + (hi - lo) / 2;
    const std::size_t index = nodes_.size();
    nodes_.push_back({words[mid], 0, 0});
    const auto e = static_cast<std::uint16_t>(index + 1);
    entry_[words[mid]] = e;
    const std::uint16_t l = build(words, lo, mid);
    const std::uint16_t r = build(words, mid + 1, hi);
    // The node is reached by index because the recursive calls may reallocate nodes_, which would
    // invalidate a reference.
    nodes_[index].left = l;
    nodes_[index].right = r;
    return e;
  }

  std::string root_text_;
  std::vector<Node> nodes_;
  std::map<std::string, std::uint16_t> entry_;
};

}  // namespace

DateBytes packed_date(int year, int month, int day, int qualifier, int dual_year_offset) {
  // The limits are the widths of the bit fields, not those of a calendar, so month 0 or 31 passes.
  if (year < 0 || year > 4095 || month < 0 || month > 31 || day < 0 || day > 31 || qualifier < 0 ||
      qualifier > 3 || dual_year_offset < 0 || dual_year_offset > 255) {
    throw std::invalid_argument("a packed date field is out of range");
  }
  const auto v =
      (static_cast<std::uint32_t>(year) << 20) | (static_cast<std::uint32_t>(month) << 15) |
      (static_cast<std::uint32_t>(day) << 10) | (static_cast<std::uint32_t>(qualifier) << 8) |
      static_cast<std::uint32_t>(dual_year_offset);
  // The high byte goes first, unlike put_u16: 1850, 3, 12 with qualifier 2 packs to 0x73A1B200,
  // stored as 73 A1 B2 00.
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>((v >> 16) & 0xFF),
          static_cast<std::uint8_t>((v >> 8) & 0xFF), static_cast<std::uint8_t>(v & 0xFF)};
}

std::vector<std::uint8_t> encode_lines(const Lines& lines) {
  Bytes out;
  bool empty_before = false;
  for (const auto& line : lines) {
    if (line.empty()) {
      if (empty_before)
        throw std::invalid_argument("two empty note lines in a row cannot be stored");
      // An empty line emits nothing itself; it only changes the next line's marker. {"a", "", "b"}
      // becomes 00 61 00 01 62 00.
      empty_before = true;
      continue;
    }
    if (line.find('\0') != std::string::npos) {
      throw std::invalid_argument("a note line cannot hold a zero byte");
    }
    out.push_back(empty_before ? 0x01 : 0x00);
    out.insert(out.end(), line.begin(), line.end());
    out.push_back(0x00);
    empty_before = false;
  }
  // No line follows to carry the 0x01 marker, so the empty line would be lost.
  if (empty_before) throw std::invalid_argument("notes cannot end with an empty line");
  return out;
}

FixtureIndividual& PafFixture::individual(std::string surname, std::string given1,
                                          std::string given2) {
  // A deque keeps references to its elements valid when more are added at the end, so a caller may
  // hold on to the returned individual while describing others.
  FixtureIndividual& p = people_.emplace_back();
  p.surname = std::move(surname);
  p.given1 = std::move(given1);
  p.given2 = std::move(given2);
  return p;
}

PafFixture& PafFixture::marriage(int husband_rin, int wife_rin, std::vector<int> children) {
  // RINs are checked in write(), so a marriage may name people who are described later.
  marriages_.push_back({husband_rin, wife_rin, std::move(children)});
  return *this;
}

paf::NoteBlock linked(std::uint16_t next, std::string_view text) {
  paf::NoteBlock b;
  paf::put_next_block(b.first_half, next);
  // Character 126 is the first to go into the second half. The text may have at most 254
  // characters, the two halves less the link.
  for (std::size_t i = 0; i < text.size(); ++i) {
    (i < 126 ? b.first_half[2 + i] : b.second_half[i - 126]) = static_cast<std::uint8_t>(text[i]);
  }
  return b;
}

PafFixture& PafFixture::raw_block(std::uint16_t block, const paf::NoteBlock& bytes) {
  if (block == 0) throw std::invalid_argument("block 0 holds the header");
  // Giving the same block number again replaces the earlier bytes.
  raw_blocks_[block] = bytes;
  return *this;
}

PafFixture& PafFixture::junk_above(std::uint32_t last, std::uint32_t count) {
  for (std::uint32_t b = last + 1; b <= last + count; ++b) {
    paf::NoteBlock junk;
    junk.first_half.fill(0x4a);
    junk.second_half.fill(0x4b);
    // Set after the fill, which would otherwise overwrite the link. With last 3 and count 2, block
    // 4 names 5 and block 5 names 6.
    paf::put_next_block(junk.first_half, static_cast<std::uint16_t>(b + 1));
    raw_block(static_cast<std::uint16_t>(b), junk);
  }
  // Without this override write() would take the highest junk block as the header's number.
  return last_block(last);
}

PafFixture& PafFixture::last_block(std::uint32_t n) {
  last_block_ = n;
  return *this;
}

PafFixture& PafFixture::last_block_text(std::string ten_chars) {
  // Changes only the characters in the header; WrittenDatabase::last_block still reports the
  // number.
  last_block_text_ = std::move(ten_chars);
  return *this;
}

PafFixture& PafFixture::individual_count_text(std::string ten_chars) {
  count_text_ = std::move(ten_chars);
  return *this;
}

PafFixture& PafFixture::notes_tail(std::vector<std::uint8_t> bytes) {
  notes_tail_ = std::move(bytes);
  return *this;
}

PafFixture& PafFixture::without(std::string file_name) {
  // The name is compared exactly, and write() merely skips that file: an existing one in the
  // directory stays.
  left_out_.push_back(std::move(file_name));
  return *this;
}

// Kept whole: the builder lays out all four files in one place.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
WrittenDatabase PafFixture::write(const std::string& dir) const {
  WrittenDatabase out;
  const std::size_t n = people_.size();

  // Notes first: they decide each individual's notes_ref.
  std::map<std::uint16_t, paf::NoteBlock> blocks = raw_blocks_;
  // Starts at 1 because block 0 is the header, and is wider than a block number so that it can
  // pass 65535 and be noticed instead of wrapping to 0.
  std::uint32_t cursor = 1;
  // Hands out the lowest free block and reserves it at once. With raw block 2 present, notes that
  // need two blocks get 1 and 3.
  auto take_block = [&]() -> std::uint16_t {
    while (cursor <= 0xFFFF && blocks.count(static_cast<std::uint16_t>(cursor)) != 0) ++cursor;
    if (cursor > 0xFFFF) throw std::invalid_argument("the notes do not fit in 65535 blocks");
    const auto b = static_cast<std::uint16_t>(cursor++);
    blocks[b] = paf::NoteBlock{};
    return b;
  };
  out.notes_ref.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const FixtureIndividual& p = people_[i];
    if (p.raw_ref && p.note_lines) {
      throw std::invalid_argument("an individual has either notes or a raw notes_ref");
    }
    if (p.raw_ref) out.notes_ref[i] = *p.raw_ref;
    if (!p.note_lines) continue;
    const Bytes stream = encode_lines(*p.note_lines);
    // Rounds up: 254 stream bytes take one block, 255 take two. An empty stream still gets one, so
    // its individual has a reference.
    const std::size_t count =
        std::max<std::size_t>(1, (stream.size() + kBlockText - 1) / kBlockText);
    std::uint16_t previous = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint16_t b = take_block();
      if (k == 0) out.notes_ref[i] = b;
      // 0 can mean "no previous block" because take_block never returns it. The link can only be
      // filled in now, once the next block's number is known.
      if (previous != 0) {
        blocks[previous].first_half[0] = static_cast<std::uint8_t>(b & 0xFF);
        blocks[previous].first_half[1] = static_cast<std::uint8_t>(b >> 8);
      }
      paf::NoteBlock& nb = blocks[b];
      for (std::size_t t = 0; t < kBlockText; ++t) {
        // Stream byte 300 falls in the second block (k = 1) at t = 46, and so in first_half[48],
        // behind the two link bytes.
        const std::size_t s = k * kBlockText + t;
        const std::uint8_t byte = s < stream.size() ? stream[s] : 0;
        if (t < 126) {
          nb.first_half[2 + t] = byte;
        } else {
          nb.second_half[t - 126] = byte;
        }
      }
      previous = b;
    }
  }
  // The map is ordered, so its last key is the highest block, raw ones included. Without blocks
  // the file holds just the header.
  const std::uint32_t highest = blocks.empty() ? 0 : blocks.rbegin()->first;
  out.last_block = last_block_.value_or(highest);
  out.block_count = highest + 1;

  auto left_out = [&](std::string_view name) {
    return std::find(left_out_.begin(), left_out_.end(), name) != left_out_.end();
  };
  const std::filesystem::path d(dir);

  // Marriages, and the references they give the individuals.
  std::vector<std::uint16_t> own(n, 0), parents(n, 0);
  auto person_index = [&](int rin) -> std::size_t {
    // The sign is tested first, since a negative RIN cast to size_t would turn into a large index.
    if (rin < 1 || static_cast<std::size_t>(rin) > n) {
      throw std::invalid_argument("a marriage names RIN " + std::to_string(rin) +
                                  ", which was not described");
    }
    return static_cast<std::size_t>(rin - 1);
  };
  Bytes marr((marriages_.size() + 1) * kMarrSize);
  fill_pattern(marr, 1, kMarrSize);
  for (std::size_t m = 0; m < marriages_.size(); ++m) {
    const auto& mar = marriages_[m];
    const auto entry = static_cast<std::uint16_t>(m + 1);
    // The header is record 1, so the marriage with index m is record m + 2 and starts at (m + 1) *
    // 28.
    fill_pattern(marr, m + 2, kMarrSize);
    put_u16(marr, (m + 1) * kMarrSize, static_cast<std::uint32_t>(mar.husband));
    put_u16(marr, (m + 1) * kMarrSize + 2, static_cast<std::uint32_t>(mar.wife));
    for (int rin : {mar.husband, mar.wife}) {
      if (rin == 0) continue;
      auto& o = own[person_index(rin)];
      // The first marriage wins for a partner, while for a child a later marriage that names it
      // replaces the earlier one.
      if (o == 0) o = entry;
    }
    for (int child : mar.children) parents[person_index(child)] = entry;
  }
  if (!left_out("MARR2.DAT"))
    write_file((d / "MARR2.DAT").string(), std::string(marr.begin(), marr.end()));

  // Built even when NAME2.DAT is left out, because the individuals' records need the entry
  // numbers.
  const NameTree names(people_);
  if (!left_out("NAME2.DAT")) {
    const Bytes b = names.file();
    write_file((d / "NAME2.DAT").string(), std::string(b.begin(), b.end()));
  }

  Bytes indiv((n + 1) * kIndivSize);
  fill_pattern(indiv, 1, kIndivSize);
  put_text10(indiv, 1, count_text_.value_or(std::to_string(n)));
  for (std::size_t i = 0; i < n; ++i) {
    const FixtureIndividual& p = people_[i];
    // RIN r starts at byte r * 92, behind the header record.
    const std::size_t at = (i + 1) * kIndivSize;
    fill_pattern(indiv, i + 2, kIndivSize);
    put_u16(indiv, at + 0, names.entry(p.surname));
    put_u16(indiv, at + 2, names.entry(p.given1));
    put_u16(indiv, at + 4, names.entry(p.given2));
    indiv[at + 10] = p.sex_byte;
    std::copy(p.birth.begin(), p.birth.end(), indiv.begin() + static_cast<std::ptrdiff_t>(at + 11));
    std::copy(p.christening.begin(), p.christening.end(),
              indiv.begin() + static_cast<std::ptrdiff_t>(at + 23));
    put_u16(indiv, at + 76, own[i]);
    put_u16(indiv, at + 78, parents[i]);
    put_u16(indiv, at + 90, out.notes_ref[i]);
  }
  if (!left_out("INDIV2.DAT")) {
    write_file((d / "INDIV2.DAT").string(), std::string(indiv.begin(), indiv.end()));
  }

  if (!left_out("NOTES2.DAT")) {
    // Block numbers that nobody used, such as gaps below a raw block, remain zeros in the file.
    std::string notes(std::size_t{out.block_count} * 256, '\0');
    Bytes header(256);
    // Block 0 is patterned as two records of 128 bytes, and the last block number is then written
    // over bytes 1 to 10 of the first.
    fill_pattern(header, 1, 128);
    fill_pattern(header, 2, 128);
    put_text10(header, 1, last_block_text_.value_or(std::to_string(out.last_block)));
    std::copy(header.begin(), header.end(), notes.begin());
    for (const auto& [b, nb] : blocks) {
      const std::size_t at = std::size_t{b} * 256;
      std::copy(nb.first_half.begin(), nb.first_half.end(),
                notes.begin() + static_cast<std::ptrdiff_t>(at));
      std::copy(nb.second_half.begin(), nb.second_half.end(),
                notes.begin() + static_cast<std::ptrdiff_t>(at + 128));
    }
    notes.append(notes_tail_.begin(), notes_tail_.end());
    write_file((d / "NOTES2.DAT").string(), notes);
  }
  return out;
}

}  // namespace quillet::testing

// A whole PAF database written from a few lines of description, for tests,
// the demo database and the benchmarks:
//
//   PafFixture db;
//   db.individual("SMITH", "John").male().born(packed_date(1850, 3, 12)).notes({"old"});
//   db.individual("JONES", "Mary").female();
//   db.marriage(1, 2, {3});
//   db.write(dir);
//
// Individuals get RINs 1, 2, ... in the order they are described. Notes
// given as lines are stored as the note engine writes them (a marker byte,
// the characters, a terminator; an empty line becomes the 0x01 marker of
// the next line; three zero bytes and only zeros behind the text), in
// consecutive blocks from block 1, individual after individual. Odd cases
// are built from raw blocks and raw notes pointers.
//
// NAME2.DAT is one binary tree of every distinct name word ordered by the
// folded names, with entry 1 as its root standing for the key "NAME". Bytes
// that PAF keeps and this system does not interpret (reserved fields,
// header bytes, record 2 of NOTES2.DAT) carry a pattern, not zeros, so a
// test sees when one of them changes. The files are written with the
// upper-case names PAF gives them. This library does not use the PAF
// layer's readers or writers: it is an independent account of the format.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "paf/note_block.h"

namespace quillet::testing {

using Lines = std::vector<std::string>;
using DateBytes = std::array<std::uint8_t, 4>;

// The four bytes of a packed date; qualifier 2 is "no qualifier".
DateBytes packed_date(int year, int month, int day, int qualifier = 2, int dual_year_offset = 0);

struct FixtureIndividual {
  std::string surname;
  std::string given1;
  std::string given2;
  std::uint8_t sex_byte = 'M';
  DateBytes birth{};
  DateBytes christening{};
  std::optional<Lines> note_lines;       // nothing: no notes of its own
  std::optional<std::uint16_t> raw_ref;  // stored as notes_ref as it is

  FixtureIndividual& male() {
    sex_byte = 'M';
    return *this;
  }
  FixtureIndividual& female() {
    sex_byte = 'F';
    return *this;
  }
  FixtureIndividual& sex(std::uint8_t byte) {
    sex_byte = byte;
    return *this;
  }
  FixtureIndividual& born(DateBytes d) {
    birth = d;
    return *this;
  }
  FixtureIndividual& christened(DateBytes d) {
    christening = d;
    return *this;
  }
  // Existing notes, as decode_stream would give them back. An empty list
  // is a chain of one block without text. REQUIRES: no line holds a zero
  // byte, the list does not end with an empty line and holds no two empty
  // lines in a row (the format cannot tell them apart).
  FixtureIndividual& notes(Lines lines) {
    note_lines = std::move(lines);
    return *this;
  }
  // notes_ref stored as given (0 for none), for chains built of raw blocks.
  FixtureIndividual& notes_ref(std::uint16_t block) {
    raw_ref = block;
    return *this;
  }
};

// What write() laid out.
struct WrittenDatabase {
  std::vector<std::uint16_t> notes_ref;  // [rin - 1]
  std::uint32_t last_block = 0;          // as written in the header
  std::uint32_t block_count = 0;         // blocks the file holds, block 0 included
};

class PafFixture {
 public:
  // A new individual with the next RIN. REQUIRES: name words of at most 17
  // characters.
  FixtureIndividual& individual(std::string surname, std::string given1 = {},
                                std::string given2 = {});
  // A marriage entry (1, 2, ...): husband and wife by RIN (0 = none), and
  // the children whose parents they are. Each partner's own marriage is the
  // first one it appears in.
  PafFixture& marriage(int husband_rin, int wife_rin, std::vector<int> children = {});

  // A block stored exactly as given; blocks for notes given as lines are
  // allocated around it.
  PafFixture& raw_block(std::uint16_t block, const paf::NoteBlock& bytes);
  // `count` blocks of junk after block `last` (0x4a and 0x4b, each naming
  // the next), above a header that still says `last`: what a run stopped
  // before its header write, or by a power cut, leaves in the file.
  PafFixture& junk_above(std::uint32_t last, std::uint32_t count);
  // Header fields: last_block as a number (default: the highest block
  // written) or as the raw 10 characters; the individual count as raw 10
  // characters (default: the number of individuals).
  PafFixture& last_block(std::uint32_t n);
  PafFixture& last_block_text(std::string ten_chars);
  PafFixture& individual_count_text(std::string ten_chars);
  // Raw bytes appended to NOTES2.DAT after its last block (a partial record).
  PafFixture& notes_tail(std::vector<std::uint8_t> bytes);
  // Leave out a file: "MARR2.DAT", "NAME2.DAT" or "NOTES2.DAT".
  PafFixture& without(std::string file_name);

  std::size_t size() const { return people_.size(); }

  // Writes INDIV2.DAT, NAME2.DAT, MARR2.DAT and NOTES2.DAT into `dir`,
  // replacing files of those names.
  WrittenDatabase write(const std::string& dir) const;

 private:
  struct Marriage {
    int husband;
    int wife;
    std::vector<int> children;
  };

  std::deque<FixtureIndividual> people_;
  std::vector<Marriage> marriages_;
  std::map<std::uint16_t, paf::NoteBlock> raw_blocks_;
  std::optional<std::uint32_t> last_block_;
  std::optional<std::string> last_block_text_;
  std::optional<std::string> count_text_;
  std::vector<std::uint8_t> notes_tail_;
  std::vector<std::string> left_out_;
};

// A block laid out by hand: linked to `next`, its text `text` (from the
// first half's third byte on, then the second half), zeros after it.
paf::NoteBlock linked(std::uint16_t next, std::string_view text);

// The stream bytes the engine writes for `lines` (without end marker).
std::vector<std::uint8_t> encode_lines(const Lines& lines);

}  // namespace quillet::testing

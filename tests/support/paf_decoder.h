// Reads a PAF database directory back for tests: every individual's notes
// as lines, and a consistency check of NOTES2.DAT against the rules the
// note engine must keep. Like the fixture builder it reads the bytes on its
// own, without the PAF layer, so that it can catch that layer's faults.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/paf_fixture.h"

namespace quillet::testing {

// The lines of a note stream: each stored line is a marker, characters and
// a terminator; a 0x01 marker means one empty line stands before that line
// and is given back as "". A last line without terminator counts.
Lines decode_stream(std::span<const std::uint8_t> stream);

// One chain of a NOTES2.DAT held in memory, read as all_notes reads each
// individual's: the blocks walked, the note stream and its lines, and what
// is wrong with the chain, one text per fault (empty when it is sound).
struct ChainNotes {
  std::vector<std::uint16_t> blocks;
  std::vector<std::uint8_t> stream;
  Lines lines;
  std::vector<std::string> problems;
};
ChainNotes chain_notes(const std::vector<std::uint8_t>& notes, std::uint16_t first_block);

// Every individual's notes, [rin - 1], in RIN order as INDIV2.DAT holds
// them (its length decides how many). A chain that is damaged gives the
// lines read before the damage.
std::vector<Lines> all_notes(const std::string& dir);
Lines notes_of(const std::string& dir, int rin);

// What is wrong with NOTES2.DAT, one text per fault; empty when sound:
// every chain ends (no loop, no link past the end of the file), no block
// belongs to two chains or twice to one, no block in use lies above
// last_block, every byte behind an end marker is zero, a first half with
// an end marker has a second half of zeros, and no chain goes on after the
// block where its text ended.
std::vector<std::string> check_database(const std::string& dir);

}  // namespace quillet::testing

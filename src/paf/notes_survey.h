// The survey of a database's notes: one pass over the notes pointers of
// INDIV2.DAT and over NOTES2.DAT, walking every individual's chain once
// and recording which blocks each one uses. It finds what would make an
// append hand out a block in use or extend a chain that is not the
// individual's own, and reports it as values: the note engine refuses a
// damaged database or individual on them, and a check of a database can
// list them.
//
// Database-wide damage (nothing may be written to such a database):
//   - INDIV2.DAT holds no whole record, not even its header: the database
//     has no individuals;
//   - INDIV2.DAT holds more individual records than RINs can number
//     (its records are then not read: what they could hold has no bound);
//   - the header's last_block is not a whole number in its written form
//     (blanks, digits, blanks);
//   - NOTES2.DAT holds no whole header record while a notes pointer is set;
//   - a pointer or link names a block above last_block that the file
//     holds, which the next append would hand out again;
//   - NOTES2.DAT is longer than block numbers can reach (kNotesReach):
//     its bytes past block 65,535 are no notes this program can read, and
//     a run would copy them whole into its backup.
// Damage of single individuals (they are left alone, the others go on):
//   - the notes pointer names a block that lies past the end of the file
//     (whatever the header says: no such block is in use);
//   - a link leads past the end of the file or back into the same chain;
//   - the chain reaches a block that another individual's chain reaches
//     (both are damaged, and so is every other individual sharing it).
//
// The survey reads only; it never repairs. Its cost is one sequential read
// of each file and memory for one owner per block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paf/individual_file.h"
#include "paf/notes_file.h"

namespace quillet::paf {

enum class ChainFault {
  pointer_past_end,  // the notes pointer names a block past the end of the file
  link_past_end,     // a link names a block past the end of the file
  loop,              // a link leads back to a block of the same chain
  shared,            // the chain reaches a block of another individual's chain
};

// One fault of one individual's chain.
struct ChainFinding {
  std::uint32_t rin = 0;
  ChainFault fault = ChainFault::loop;
  std::uint16_t block = 0;      // the block the bad pointer or link names
  std::uint32_t other_rin = 0;  // shared: the individual whose chain has it
};

enum class DatabaseFault {
  none,
  header_not_whole,      // last_block is not a whole number
  empty_with_pointers,   // no header record, but notes pointers are set
  header_understates,    // a block above last_block is in use
  no_individuals,        // INDIV2.DAT holds no whole record
  too_many_individuals,  // INDIV2.DAT holds more than kMostIndividuals
  notes_too_long,        // NOTES2.DAT is longer than kNotesReach
};

// The bytes of NOTES2.DAT that block numbers can reach: blocks 0 to
// 65,535 of 256 bytes, 16 MiB.
inline constexpr std::uint64_t kNotesReach = std::uint64_t{65536} * kNoteBlockSize;

struct NotesSurvey {
  // NOTES2.DAT
  bool header_present = false;     // the file holds a whole record 1
  bool header_whole = false;       // last_block in written form (or blank)
  double last_block = 0;           // as read (0 without a header)
  std::uint32_t whole_blocks = 0;  // blocks wholly inside the file, block 0 included
  std::uint64_t notes_length = 0;  // bytes

  // INDIV2.DAT
  std::uint64_t indiv_length = 0;        // bytes
  std::uint64_t individual_records = 0;  // whole records, the header included
  std::uint32_t individuals = 0;         // whole individual records (0 when too many)
  std::uint32_t with_notes = 0;          // individuals whose notes pointer is set

  // The chains. owner[b]: the first RIN (in RIN order) whose chain reaches
  // block b, 0 for none; sized 65,536.
  std::vector<std::uint32_t> owner;
  std::uint32_t highest_named = 0;     // highest block inside the file a pointer or link names
  std::uint32_t blocks_in_use = 0;     // blocks some chain reaches
  std::uint32_t blocks_unreached = 0;  // blocks 1 to last_block that no chain reaches
  // Records of the chains' blocks with bytes other than zero behind their
  // end marker, or a second half that is not all zero although its first
  // half holds the end marker (what the note file check clears).
  std::uint32_t stray_records = 0;
  // Every whole record from 5 on, in a chain or not, is as the note file
  // check leaves it: the check would write nothing. False when the file
  // reaches past the blocks the survey reads.
  bool notes_clean = false;

  // Every fault found, by RIN; an individual may have more than one.
  std::vector<ChainFinding> findings;
  // The RINs whose notes must be left unchanged, sorted, each once.
  std::vector<std::uint32_t> refused;

  DatabaseFault database_fault() const;
  bool is_refused(std::uint32_t rin) const;  // by RIN; RIN 0 is nobody
};

// Surveys the open files. Reading a record past the end is no failure;
// a failing read throws FileError.
NotesSurvey survey_notes(IndividualFile& indiv, NotesFile& notes);

// The part of the survey that walks no chain: NOTES2.DAT's header and
// length, INDIV2.DAT's length and its individuals. A reader that walks
// every chain itself, in RIN order and by the survey's rules, fills in
// the rest that database_fault() asks for (with_notes, highest_named).
NotesSurvey survey_files(IndividualFile& indiv, NotesFile& notes);

// The blocks whose first half lies wholly inside a NOTES2.DAT of `length`
// bytes, block 0 included: a pointer or link to one of them or above
// names a block past the end.
std::uint32_t blocks_inside(std::uint64_t length);

// The message for a database fault, ending in "; nothing was added.", e.g.
// "NOTES2.DAT is damaged: blocks up to 41 are in use but its header says
// 2; nothing was added." REQUIRES: survey.database_fault() != none.
std::string database_fault_text(const NotesSurvey& survey);

}  // namespace quillet::paf

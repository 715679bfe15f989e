// Every individual's notes read once, in RIN order, for the export: each
// chain is walked one block at a time, its text taken and its blocks
// claimed as the notes survey claims them (paf/notes_survey.h), so that
// NOTES2.DAT is read once and only where chains lie, not once for the
// survey and again for the notes.
//
// Walked in RIN order, a chain finds at once what the survey would find
// of it: a pointer or link past the end, a loop, a block that an earlier
// chain reached. All but the last concern it alone. A shared block
// damages the earlier chain too, whose notes may have been handed out
// already: then the reader says so (`Notes::too_late`) and the export
// must be made again with the survey taken first, which leaves out both.
// Given that survey, the reader leaves out what it refuses as well.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "paf/notes_file.h"
#include "paf/notes_survey.h"

namespace quillet::gedcom {

class NotesAsRead {
 public:
  enum class Notes {
    none,      // no notes pointer
    read,      // the text stream is whole
    left_out,  // the survey refuses the chain, or it breaks
    too_late,  // the chain reaches a block of notes handed out already
  };

  // `files`: survey_files of the database, whose with_notes and
  // highest_named the walks fill in. `taken`: the survey taken before the
  // export, or nullptr. REQUIRES: both outlive this.
  NotesAsRead(paf::NotesFile& notes, paf::NotesSurvey& files, const paf::NotesSurvey* taken);

  // The notes of `rin` from `first`, as paf::read_note_stream reads them,
  // into `stream`. REQUIRES: RINs in increasing order, each once.
  Notes read(std::uint32_t rin, std::uint16_t first, std::vector<std::uint8_t>& stream);

 private:
  // The chain stops here: refused or ended.
  enum class Step { on, stop };
  Step claim(std::uint32_t rin, std::uint16_t block);
  void refuse(std::uint32_t rin);
  // The bytes of `block` that the file holds (all 256 but at its end).
  // REQUIRES: block < inside_.
  std::span<const std::uint8_t> block_bytes(std::uint16_t block);

  paf::NotesFile& notes_;
  paf::NotesSurvey& files_;
  const paf::NotesSurvey* taken_;
  std::uint32_t inside_;               // paf::blocks_inside of NOTES2.DAT
  std::vector<std::uint32_t> owner_;   // [block]: the first RIN whose chain reached it
  std::vector<std::uint8_t> refused_;  // [rin]: refused by a walk
  std::vector<std::uint8_t> handed_;   // [rin]: its notes were read whole
  bool too_late_ = false;              // the walk under way reached notes handed out
  // The blocks read last, read into place: a read that carries on from
  // the last one reads twice as many blocks, up to a limit, so that chains
  // laid in order cost few reads and a scattered one reads little.
  std::unique_ptr<std::uint8_t[]> chunk_;
  std::uint32_t chunk_first_ = 0;   // its first block
  std::uint32_t chunk_blocks_ = 0;  // blocks it asked for; 0: none read
  std::size_t chunk_inside_ = 0;    // its bytes that the file holds
};

}  // namespace quillet::gedcom

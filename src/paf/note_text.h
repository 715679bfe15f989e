// An individual's notes read back as lines, the way PAF shows them: each
// stored line is a marker byte, its characters and a terminator, and a
// 0x01 marker stands for one empty line before its line. The text is the
// stream of the chain's text areas up to the end marker (three zero bytes
// inside one record's text area) or the end of the chain.
//
// A damaged chain gives the lines that could be read before the damage and
// says where it breaks, so that a listing shows as much as there is and
// never guesses past a bad link.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "paf/notes_file.h"

namespace quillet::paf {

// Where a chain stops being readable.
struct NoteBreak {
  enum class Kind {
    past_end,        // a link (or the notes pointer) leads to a block past the end
    loop,            // a link leads back to a block already read
    second_half,     // the second half of a block lies past the end of the file
    after_text_end,  // the chain goes on after the block where its text ended
  };
  Kind kind = Kind::past_end;
  std::uint16_t from_block = 0;  // the block whose link breaks; 0 for the notes pointer
  std::uint16_t to_block = 0;    // the block the link names (the block itself for second_half)
};

struct NoteText {
  std::vector<std::string> lines;  // bytes as stored; "" for an empty line
  std::optional<NoteBreak> damage;
};

// The lines of a text stream. A last line without terminator counts; a
// marker with nothing behind it holds no line.
std::vector<std::string> stream_lines(std::span<const std::uint8_t> stream);

// The lines of a text stream as stream_lines splits them, as views of
// `stream` in `lines` (emptied first), so that a reader of every note can
// keep one buffer for all of them.
void stream_line_views(std::span<const std::uint8_t> stream, std::vector<std::string_view>& lines);

// The notes of the chain that starts at `first_block` (0: no notes).
NoteText read_note_text(NotesFile& f, std::uint16_t first_block);

// The text stream that read_note_text splits into lines, in `stream`
// (emptied first), and where the chain breaks, if it does.
std::optional<NoteBreak> read_note_stream(NotesFile& f, std::uint16_t first_block,
                                          std::vector<std::uint8_t>& stream);

}  // namespace quillet::paf

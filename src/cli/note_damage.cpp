#include "cli/note_damage.h"

namespace quillet::cli {

std::string where_it_breaks(const paf::NoteBreak& b) {
  using Kind = paf::NoteBreak::Kind;
  const std::string from = "block " + std::to_string(b.from_block);
  const std::string to = "block " + std::to_string(b.to_block);
  switch (b.kind) {
    case Kind::past_end:
      return (b.from_block == 0 ? "the notes pointer leads to " : from + " links to ") + to +
             ", past the end of NOTES2.DAT";
    case Kind::loop: return from + " links back to " + to + ", which the chain has already passed";
    case Kind::second_half:
      return "the second half of " + from + " lies past the end of NOTES2.DAT";
    case Kind::after_text_end:
      return "the chain goes on from " + from + " to " + to + " after its text ended";
  }
  return {};
}

}  // namespace quillet::cli

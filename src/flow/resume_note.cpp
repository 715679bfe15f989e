// The resume line of a multi-RIN run (resume_note.h).
#include "flow/resume_note.h"

namespace quillet::flow {

std::string resume_note(const state::RunTally& tally, notes::Rin next_rin) {
  std::string line = "quillet: ";
  if (tally.last_extended) {
    line += "last RIN whose notes were extended: " + std::to_string(*tally.last_extended) + "; ";
  } else {
    line += "no notes were extended yet; ";
  }
  return line + "next RIN to do: " + std::to_string(next_rin) + ".";
}

}  // namespace quillet::flow

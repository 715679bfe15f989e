// The resume line of a multi-RIN run (resume_note.h).
#include "import/resume_note.h"

#include "paf/decimal_text.h"

namespace quillet::import {

std::string resume_note(const state::RunTally& tally, double next_rin) {
  std::string line = "quillet: ";
  if (tally.last_extended) {
    line += "last RIN whose notes were extended: " + paf::number_text(*tally.last_extended) + "; ";
  } else {
    line += "no notes were extended yet; ";
  }
  return line + "next RIN to do: " + paf::number_text(next_rin) + ".";
}

}  // namespace quillet::import

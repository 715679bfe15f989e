// The resume line of a multi-RIN run (resume_note.h).
#include "import/resume_note.h"

#include <cstdio>

namespace quillet::import {
namespace {

std::string rin_text(double rin) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.15g", rin);
  return digits;
}

}  // namespace

std::string resume_note(const state::RunTally& tally, double next_rin) {
  std::string line = "quillet: ";
  if (tally.last_extended) {
    line += "last RIN whose notes were extended: " + rin_text(*tally.last_extended) + "; ";
  } else {
    line += "no notes were extended yet; ";
  }
  return line + "next RIN to do: " + rin_text(next_rin) + ".";
}

}  // namespace quillet::import

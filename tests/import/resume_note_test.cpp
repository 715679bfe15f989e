// The resume line names its RINs with their shortest digits, as the user
// types them to start again: whole numbers without a decimal point, and
// up to fifteen significant digits of any other.
#include "import/resume_note.h"

#include <gtest/gtest.h>

namespace quillet::import {
namespace {

TEST(ResumeNote, NamesTheLastRinExtendedAndTheNextToDo) {
  const struct {
    double last;
    double next;
    const char* line;
  } cases[] = {
      {0, 1, "quillet: last RIN whose notes were extended: 0; next RIN to do: 1."},
      {12, 65535, "quillet: last RIN whose notes were extended: 12; next RIN to do: 65535."},
      {1e6, -3, "quillet: last RIN whose notes were extended: 1000000; next RIN to do: -3."},
      {1.5, 0.1, "quillet: last RIN whose notes were extended: 1.5; next RIN to do: 0.1."},
      {999999999999999, 1e15,
       "quillet: last RIN whose notes were extended: 999999999999999; next RIN to do: 1e+15."},
      {-0.0, -7, "quillet: last RIN whose notes were extended: -0; next RIN to do: -7."},
      {1.0 / 3, 1e-5,
       "quillet: last RIN whose notes were extended: 0.333333333333333; next RIN to do: 1e-05."},
  };
  for (const auto& c : cases) {
    state::RunTally tally;
    tally.last_extended = c.last;
    EXPECT_EQ(resume_note(tally, c.next), c.line) << c.last;
  }
  EXPECT_EQ(resume_note(state::RunTally{}, 7),
            "quillet: no notes were extended yet; next RIN to do: 7.");
}

}  // namespace
}  // namespace quillet::import

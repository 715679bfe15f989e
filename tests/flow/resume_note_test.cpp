// The resume line names its RINs in plain digits, as the user types them
// to start again.
#include "flow/internal/resume_note.h"

#include <gtest/gtest.h>

namespace quillet::flow {
namespace {

TEST(ResumeNote, NamesTheLastRinExtendedAndTheNextToDo) {
  const struct {
    notes::Rin last;
    notes::Rin next;
    const char* line;
  } cases[] = {
      {0, 1, "quillet: last RIN whose notes were extended: 0; next RIN to do: 1."},
      {12, 65535, "quillet: last RIN whose notes were extended: 12; next RIN to do: 65535."},
      {1000000, 3, "quillet: last RIN whose notes were extended: 1000000; next RIN to do: 3."},
      {4294967295, 4294967295,
       "quillet: last RIN whose notes were extended: 4294967295; next RIN to do: 4294967295."},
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
}  // namespace quillet::flow

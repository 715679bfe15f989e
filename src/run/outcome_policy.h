// What one individual's outcome does to the run, for both front ends and
// for the dry run: the one rule of which outcomes pass over an individual
// and which end the run.
#pragma once

#include "notes/note_engine.h"

namespace quillet::run {

enum class Verdict {
  goes_on,  // the individual received the text
  skips,  // the individual is left unchanged and the run goes on (not in INDIV2.DAT, damaged notes)
  stops,  // the notes file takes no text (its header damaged, or full): the run ends here
  waits,  // the database may not be written at all (in use, damaged, replaced): nothing more is
          // done
};

Verdict verdict_of(notes::AppendOutcome outcome);

}  // namespace quillet::run

// What the program holds on the database it writes to, from the choice of
// the database until another is chosen, a restart or the program's end:
// the advisory locks on INDIV2.DAT and NOTES2.DAT that keep a second
// writer out, the survey of the notes taken when they were locked, and the
// stamps of both files as of the survey or of this program's own last
// write, so that a change made by someone else since is seen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "paf/file_system.h"
#include "paf/notes_survey.h"

namespace quillet::state {

struct DatabaseGuard {
  std::string indiv_path;            // the database held; empty: none
  std::unique_ptr<paf::File> indiv;  // open only to hold its lock
  std::unique_ptr<paf::File> notes;  // open only to hold its lock
  std::optional<paf::NotesSurvey> survey;
  paf::FileStamp indiv_stamp;
  paf::FileStamp notes_stamp;
  std::uint64_t surveys = 0;  // how many have been taken

  // Lets go of the locks and forgets the survey. Never fails: the files
  // were only read, so a failing close loses nothing.
  void release();
};

}  // namespace quillet::state

// Whether a run that recorded no end (a kill, a power cut, a signal the
// screens could not hold) left the files so that its backup may be put
// back: the database must differ from the backup's copies only where the
// run said, before writing, that it would write. Then nothing but that run
// changed the files since the backup, and an undo loses no one else's
// work.
//
// What the run may have written: in INDIV2.DAT, only the notes pointers of
// the individuals its record gives a first note, each as before or as
// after; in NOTES2.DAT, the header's last_block, the records its links
// rewrite (each link as before or as after, as the resume decision checks),
// any record of a block that was free when the backup was made, and the
// note file check's clearing of bytes behind an end marker (a record that
// only lost bytes at its end to zeros). Neither file is shorter than its
// copy, and INDIV2.DAT keeps its length.
#pragma once

#include <optional>
#include <string>

#include "backup/record/run_record.h"
#include "os/file_system.h"

namespace quillet::backup {

// The copies and the database's files by host path; `record` is the
// run's record, nothing when it left none (it stopped before it got to
// writing any notes). Returns the path of a file whose changes the run
// does not account for, or nothing.
struct BackedUpPair {
  std::string indiv_copy, indiv;
  std::string notes_copy, notes;
};
// The groups are read from the record as they are wanted; what is held
// of them is a few words per recorded link.
std::optional<std::string> unexplained_change(os::FileSystem& fs, const BackedUpPair& files,
                                              const RecordedRun* run);
// The same for a record held whole.
std::optional<std::string> unexplained_change(os::FileSystem& fs, const BackedUpPair& files,
                                              const std::optional<RunRecord>& record);

}  // namespace quillet::backup

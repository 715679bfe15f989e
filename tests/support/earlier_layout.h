// A backup as versions before today's layout wrote it: a folder of its
// own in quillet-backups, named by its ID, holding "manifest.txt" (with
// the after part, once the run ended) and "run-record.txt" beside the
// copies, made byte for byte from the files of a backup of today's layout
// (named by its ID in quillet-backups itself, the manifest heading the
// record in "manifest-run.txt", the after part in "manifest-after.txt"),
// so that tests can show such backups still read, undo, verify, list and
// resume.
#pragma once

#include <string>

namespace quillet::testing {

// Rewrites the backup `id` in the quillet-backups folder `top` into the
// earlier layout, modes kept.
void to_earlier_layout(const std::string& top, const std::string& id);

}  // namespace quillet::testing

// A backup folder as versions before the manifest headed the run's record
// wrote it: "manifest.txt" (with the after part, once the run ended) and
// "run-record.txt" beside it, made byte for byte from a folder of today's
// layout, so that tests can show such backups still read, undo, verify,
// list and resume.
#pragma once

#include <string>

namespace quillet::testing {

// Rewrites the folder `folder` (a path ending in '/') of today's layout
// into the earlier one, modes kept.
void to_earlier_layout(const std::string& folder);

}  // namespace quillet::testing

// Whether undoing a backup would give back byte-identical files, proved
// from the backup alone: the database's files are not touched. The copies
// must be this program's (as undo requires: a trusted owner, mode 0600, no
// other link) and what undo would write, from its own routine (overwrite)
// handed to a file that only hashes, must have the size and SHA-256 of the
// manifest's "before" part. `quillet verify` proves every backup so; a new
// backup is proved so before any older one is pruned; and undo proves its
// backup so before it writes.
#pragma once

#include <string>
#include <vector>

#include "backup/backup_folders.h"
#include "backup/manifest.h"
#include "os/file_system.h"

namespace quillet::backup {

struct BackupProof {
  enum class Verdict {
    sound,      // undo would give back exactly the manifest's "before" files
    half_made,  // no manifest yet: a backup cut short before its run wrote
    untrusted,  // not as this program makes them: undo would refuse it
    damaged,    // a copy does not hold what the manifest says
  };
  Verdict verdict = Verdict::sound;
  // untrusted or damaged: the names concerned (none for a folder that is
  // not ours as a whole).
  std::vector<std::string> files;
};

// The copies in `folder` against the manifest `m`.
BackupProof prove_copies(os::Directory& folder, const Trust& trust, const Manifest& m);

// The backup folder `f` of `top`, as backup_folders() lists it.
BackupProof prove_backup(os::Directory& top, const BackupFolder& f, const Trust& trust);

}  // namespace quillet::backup

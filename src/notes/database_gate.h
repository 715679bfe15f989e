// The gate over the database a program writes to, for both front ends.
// Before anything is written it makes sure that this program alone writes
// the database (an advisory lock on INDIV2.DAT and NOTES2.DAT, held until
// another database is chosen or the gate lets go) and that the notes
// survey allows the writes; before each individual it looks again. It
// draws and prints nothing: a database that may not be written comes back
// as a Refusal with its text, and the front end shows it.
//
// A file changed in place by someone else since the survey (the same file,
// other contents) is surveyed again, and the run goes on with what is
// there now. A file replaced under its name while the locks are held stops
// the run: the backup taken at its start describes the old file, so
// writing on into the new one would let an undo throw away the other
// program's work. The same holds between two runs that choose the database
// held again: hold refuses it. Only a fresh choice of the database after
// the gate let go (a restart) takes the locks again.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "notes/database.h"
#include "notes/rin.h"
#include "os/file_system.h"
#include "paf/found_names.h"
#include "paf/notes_survey.h"

namespace quillet::notes {

struct Refusal {
  enum class Kind {
    in_use,    // another program holds a lock
    damaged,   // the survey refuses the whole database
    replaced,  // a file was replaced under its name while it was held
  };
  Kind kind = Kind::damaged;
  std::string text;  // the message, ending in "nothing was added." or "nothing more was added."
};

// Opens `path` (INDIV2.DAT or NOTES2.DAT, found as `names` finds it) for
// writing and takes its write lock, the lock every writer of a database
// takes on both files; nothing when another program holds it. Throws
// os::FileError when the file cannot be opened.
std::unique_ptr<os::File> take_write_lock(os::FileSystem& fs, paf::FoundNames& names,
                                          const std::string& path);

class DatabaseGate {
 public:
  explicit DatabaseGate(os::FileSystem& fs) : fs_(fs) {}
  ~DatabaseGate() { release(); }
  DatabaseGate(const DatabaseGate&) = delete;
  DatabaseGate& operator=(const DatabaseGate&) = delete;

  // A database chosen: takes its locks (letting go of another one) and its
  // survey; when it is held already, surveys it again if someone else
  // changed a file, and refuses (Kind::replaced) when a file was replaced
  // under its name since, until release() lets go of it. A database
  // without NOTES2.DAT is held without a survey (the note file check and
  // the engine refuse it), unless `notes_required`: then the failure to
  // open it is thrown.
  std::optional<Refusal> hold(const Database& db, bool notes_required = false);
  // Before an individual's writes: as hold for a database not held yet;
  // for the one held, a file replaced under its name refuses, a file
  // changed is surveyed again. `indiv` and `notes` are the files as the
  // run holds them open now, or null for the files held for their locks.
  std::optional<Refusal> check(const Database& db, os::File* indiv, os::File* notes);
  // After this program's own writes: the stamps of the files written, as
  // they are now, so that the writes are not taken for someone else's.
  void restamp(os::File* indiv, os::File* notes, bool indiv_written = true,
               bool notes_written = true);

  // False: the notes of `rin` are damaged and stay as they are.
  bool notes_writable(Rin rin) const;
  // How many surveys have been taken: what was planned under one holds
  // only while no other has been taken since.
  std::uint64_t surveys() const { return surveys_; }
  const std::optional<paf::NotesSurvey>& survey() const { return survey_; }
  bool holds_notes() const { return notes_ != nullptr; }

  // The names under which the database's files and the text were found,
  // shared by the locks and the runs (see paf/found_names.h).
  paf::FoundNames& names() { return names_; }

  // Lets go of the locks and forgets the survey. Never fails: the files
  // were only read, so a failing close loses nothing.
  void release();

 private:
  std::optional<Refusal> take(const Database& db, bool notes_required);
  std::optional<Refusal> fault() const;
  bool replaced_under_name() const;
  void take_survey();

  os::FileSystem& fs_;
  paf::FoundNames names_;
  std::optional<Database> held_;
  std::unique_ptr<os::File> indiv_;  // open only to hold its lock
  std::unique_ptr<os::File> notes_;  // open only to hold its lock
  std::optional<paf::NotesSurvey> survey_;
  os::FileStamp indiv_stamp_;
  os::FileStamp notes_stamp_;
  std::uint64_t surveys_ = 0;
};

}  // namespace quillet::notes

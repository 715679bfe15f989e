// The locks, the survey and the stamps of the database written to (see
// database_gate.h).
#include "notes/database_gate.h"

#include <cerrno>
#include <utility>

#include "os/file_error.h"
#include "paf/individual_file.h"
#include "paf/notes_file.h"
#include "paf/record_file.h"

namespace quillet::notes {
namespace {

bool same_file(const os::FileStamp& a, const os::FileStamp& b) {
  return a.device == b.device && a.inode == b.inode;
}

Refusal in_use(const Database& db) {
  const std::string where = db.data_dir.empty() ? "the current directory" : db.data_dir;
  return {Refusal::Kind::in_use,
          "The database in " + where + " is in use by another program; nothing was added."};
}

}  // namespace

void DatabaseGate::release() {
  for (auto* slot : {&indiv_, &notes_}) {
    if (!*slot) continue;
    try {
      (*slot)->close();
    } catch (const os::FileError&) {
    }
    slot->reset();
  }
  held_.reset();
  survey_.reset();
}

void DatabaseGate::take_survey() {
  paf::IndividualFile indiv{paf::borrow_records(*indiv_, paf::IndividualRecord::kSize)};
  paf::NotesFile notes{paf::borrow_records(*notes_, paf::kNoteRecordSize)};
  survey_ = paf::survey_notes(indiv, notes);
  surveys_ += 1;
  indiv_stamp_ = indiv_->stamp();
  notes_stamp_ = notes_->stamp();
}

std::optional<Refusal> DatabaseGate::fault() const {
  if (!survey_ || survey_->database_fault() == paf::DatabaseFault::none) return std::nullopt;
  return Refusal{Refusal::Kind::damaged, paf::database_fault_text(*survey_)};
}

std::unique_ptr<os::File> take_write_lock(os::FileSystem& fs, paf::FoundNames& names,
                                          const std::string& path) {
  std::unique_ptr<os::File> file = names.open(fs, path, os::OpenMode::read_write);
  if (file->try_lock()) return file;
  try {
    file->close();
  } catch (const os::FileError&) {
    // Only opened: a failing close loses nothing.
  }
  return nullptr;
}

// Takes whatever of the locks and the survey is not held yet.
std::optional<Refusal> DatabaseGate::take(const Database& db, bool notes_required) {
  if (held_ != db || !indiv_) {
    release();
    indiv_ = take_write_lock(fs_, names_, db.indiv);
    if (!indiv_) {
      release();
      return in_use(db);
    }
    held_ = db;
  }
  if (!notes_) {
    try {
      notes_ = take_write_lock(fs_, names_, db.notes);
    } catch (const os::FileError& e) {
      // A database without a notes file is refused by the note file check
      // and the engine; there is nothing to survey or lock in it yet.
      if (notes_required || e.op() != os::FileOp::open || e.code() != ENOENT) throw;
      return std::nullopt;
    }
    if (!notes_) {
      release();
      return in_use(db);
    }
    take_survey();
  }
  return fault();
}

// Whether a file held is still the one its name reaches: the descriptors
// held keep their own file whatever is renamed over the name, so the name
// is looked at. A name that is gone counts as replaced.
bool DatabaseGate::replaced_under_name() const {
  for (const auto& [file, stamp] :
       {std::pair{indiv_.get(), &indiv_stamp_}, std::pair{notes_.get(), &notes_stamp_}}) {
    try {
      if (!same_file(fs_.stamp(file->path()), *stamp)) return true;
    } catch (const os::FileError& e) {
      if (e.code() != ENOENT) throw;
      return true;
    }
  }
  return false;
}

std::optional<Refusal> DatabaseGate::hold(const Database& db, bool notes_required) {
  if (held_ == db && indiv_ && notes_) {
    if (replaced_under_name()) {
      // The locks held are on files that are gone, and the run before
      // was backed up from them: as during a run, nothing is written to
      // the new ones until a restart chooses the database afresh.
      return Refusal{Refusal::Kind::replaced,
                     "INDIV2.DAT or NOTES2.DAT was replaced by another program since the "
                     "database was chosen; nothing was added."};
    }
    if (indiv_->stamp() != indiv_stamp_ || notes_->stamp() != notes_stamp_) take_survey();
  }
  return take(db, notes_required);
}

std::optional<Refusal> DatabaseGate::check(const Database& db, os::File* indiv, os::File* notes) {
  if (held_ == db && indiv_ && notes_) {
    const os::FileStamp i = (indiv != nullptr ? indiv : indiv_.get())->stamp();
    const os::FileStamp n = (notes != nullptr ? notes : notes_.get())->stamp();
    if (!same_file(i, indiv_stamp_) || !same_file(n, notes_stamp_)) {
      return Refusal{Refusal::Kind::replaced,
                     "INDIV2.DAT or NOTES2.DAT was replaced by another program during the run; "
                     "nothing more was added."};
    }
    if (i != indiv_stamp_ || n != notes_stamp_) take_survey();
  }
  return take(db, false);
}

void DatabaseGate::restamp(os::File* indiv, os::File* notes, bool indiv_written,
                           bool notes_written) {
  if (!indiv_ || !notes_) return;
  if (indiv_written) indiv_stamp_ = (indiv != nullptr ? indiv : indiv_.get())->stamp();
  if (notes_written) notes_stamp_ = (notes != nullptr ? notes : notes_.get())->stamp();
}

bool DatabaseGate::notes_writable(Rin rin) const { return !survey_ || !survey_->is_refused(rin); }

}  // namespace quillet::notes

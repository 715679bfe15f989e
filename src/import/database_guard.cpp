// The guard over the database the program writes to. When a database is
// chosen, and again before an individual's notes are written, it makes
// sure that this program alone writes the database (an advisory lock on
// INDIV2.DAT and NOTES2.DAT, held until another database is chosen or the
// program ends) and that the notes survey says the database may be
// written. The survey is taken again only when a file's stamp shows that
// someone else changed it; this program's own writes bring the stamps up
// to date. A database that may not be written is refused with a message
// that says why, and nothing is written.
#include <cerrno>
#include <string>
#include <string_view>

#include "backup/undo.h"
#include "console/cp437.h"
#include "console/grid.h"
#include "import/database_guard.h"
#include "paf/data_files.h"
#include "paf/dos_path.h"
#include "paf/file_error.h"
#include "paf/individual_file.h"
#include "paf/notes_file.h"
#include "paf/record_file.h"

namespace quillet::import {
namespace {

constexpr int kMessageRow = 10;
constexpr int kMessageCol = 3;
constexpr std::size_t kMessageWidth = 76;

// The message in lines of at most kMessageWidth characters, from row 10;
// then the restart-or-quit prompt below it.
void show_refusal(Session& s, std::string_view typed) {
  auto& con = s.con;
  // A directory typed in UTF-8 is shown in the screen's code page.
  const std::string shown = console::typed_to_cp437(typed);
  std::string_view message = shown;
  for (int row = kMessageRow; row <= 15; ++row) con.erase_span(row, 1, console::kCols);
  con.warning_tone();
  con.set_colours(console::kBrightWhite, console::kBlack);
  int row = kMessageRow;
  while (!message.empty()) {
    std::size_t take = message.size();
    if (take > kMessageWidth) {
      // After a "; " where there is one, so that "nothing was added."
      // stands whole; else at the last blank.
      const std::size_t clause = message.rfind("; ", kMessageWidth - 1);
      take = clause != std::string_view::npos ? clause + 1 : message.rfind(' ', kMessageWidth);
      if (take == std::string_view::npos || take == 0) take = kMessageWidth;
    }
    con.place_cursor(row++, kMessageCol);
    con.put_line(message.substr(0, take));
    message.remove_prefix(take);
    while (!message.empty() && message.front() == ' ') message.remove_prefix(1);
  }
  con.set_colours(console::kWhite, console::kBlack);
  con.place_cursor(row + 1, 25);
  con.show_key_prompt({"<", "R", ">estart or <", "Q", ">uit ?"}, true);
}

// Opens a data file to hold its lock; false when another program holds it.
bool lock(Session& s, const std::string& path, std::unique_ptr<paf::File>& slot) {
  slot = s.files.found.open(s.fs, path, paf::OpenMode::read_write);
  return slot->try_lock();
}

std::string notes_path(const Session& s) { return paf::data_file_paths(s.st.data_dir).notes; }

// As lock, for NOTES2.DAT; false when another program holds it, true with
// an empty slot when there is no such file.
bool lock_notes(Session& s, std::unique_ptr<paf::File>& slot) {
  try {
    return lock(s, notes_path(s), slot);
  } catch (const paf::FileError& e) {
    if (e.op() != paf::FileOp::open || e.code() != ENOENT) throw;
    slot.reset();
    return true;
  }
}

// An undo of the database cut short, or a data file under two names that
// differ only in case, refuses every write until it is put right.
bool refuse_blocked(Session& s) {
  std::string dir = paf::host_path(s.st.data_dir);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  const std::string why =
      backup::write_refusal(s.fs, dir, s.st.data_dir.empty() ? "." : s.st.data_dir);
  if (why.empty()) return false;
  s.database.release();
  show_refusal(s, why + "; nothing was added.");
  return true;
}

bool refuse_in_use(Session& s) {
  s.database.release();
  const std::string where = s.st.data_dir.empty() ? "the current directory" : s.st.data_dir;
  show_refusal(s, "The database in " + where + " is in use by another program; nothing was added.");
  return false;
}

// The file as it stands under its name now: the run's own open file when
// the engine holds one (opened afresh for each individual), else the file
// held for its lock.
paf::File* current(const std::unique_ptr<paf::File>& run_file,
                   const std::unique_ptr<paf::File>& lock_file) {
  return run_file ? run_file.get() : lock_file.get();
}

bool same_file(const paf::FileStamp& a, const paf::FileStamp& b) {
  return a.device == b.device && a.inode == b.inode;
}

void take_survey(Session& s) {
  auto& g = s.database;
  paf::IndividualFile indiv{paf::borrow_records(*g.indiv, paf::IndividualRecord::kSize)};
  paf::NotesFile notes{paf::borrow_records(*g.notes, paf::kNoteRecordSize)};
  g.survey = paf::survey_notes(indiv, notes);
  g.surveys += 1;
  g.indiv_stamp = g.indiv->stamp();
  g.notes_stamp = g.notes->stamp();
}

}  // namespace

bool guard_database(Session& s) {
  auto& g = s.database;
  auto& st = s.st;
  if (g.indiv_path == st.indiv_path && g.indiv && g.notes) {
    const paf::FileStamp indiv = current(s.files.indiv, g.indiv)->stamp();
    const paf::FileStamp notes = current(s.files.notes, g.notes)->stamp();
    if (!same_file(indiv, g.indiv_stamp) || !same_file(notes, g.notes_stamp)) {
      // Replaced under its name: the lock held is on a file that is gone.
      g.release();
    } else if (indiv != g.indiv_stamp || notes != g.notes_stamp) {
      take_survey(s);
    }
  }
  if (g.indiv_path != st.indiv_path || !g.indiv) {
    g.release();
    if (!lock(s, st.indiv_path, g.indiv)) return refuse_in_use(s);
    if (refuse_blocked(s)) return false;
    g.indiv_path = st.indiv_path;
  }
  if (!g.notes) {
    // A database without a notes file is refused by the note file check
    // and the engine; there is nothing to survey or lock in it yet.
    if (!lock_notes(s, g.notes)) return refuse_in_use(s);
    if (!g.notes) return true;
    take_survey(s);
  }
  if (g.survey->database_fault() != paf::DatabaseFault::none) {
    show_refusal(s, paf::database_fault_text(*g.survey));
    return false;
  }
  return true;
}

void restamp_database(Session& s, bool indiv, bool notes) {
  auto& g = s.database;
  if (!g.indiv || !g.notes) return;
  if (indiv) g.indiv_stamp = current(s.files.indiv, g.indiv)->stamp();
  if (notes) g.notes_stamp = current(s.files.notes, g.notes)->stamp();
}

bool SessionGate::notes_writable(double rin) {
  const auto& survey = s_.database.survey;
  return !survey || !survey->is_refused(rin);
}

}  // namespace quillet::import

/*
 * Turns two obstacles into one message: the gate's answer to hold, and, when it has no objection,
 * what backup::write_refusal finds in the data folder. The two overloads differ only in whom they
 * ask to hold.
 */
#include "run/write_refusal.h"

#include <optional>

#include "backup/undo.h"
#include "unicode/printable.h"

namespace quillet::run {

namespace {

std::string why_not(os::FileSystem& fs, const std::optional<notes::Refusal>& refusal,
                    const notes::Database& db, const std::string& shown_dir,
                    std::string_view nothing_done) {
  const std::string ending = "; " + std::string(nothing_done);
  if (refusal) {
    return refusal->kind == notes::Refusal::Kind::in_use
               ? "the database in " + shown_dir + " is in use by another program" + ending
               : refusal->text;
  }
  const std::string why = backup::write_refusal(fs, db.data_dir, unicode::shell_path(shown_dir));
  // An empty reason stays empty; with the ending added it would read as a refusal.
  return why.empty() ? why : why + ending;
}

}  // namespace

std::string why_not_written(os::FileSystem& fs, notes::DatabaseGate& gate,
                            const notes::Database& db, const std::string& shown_dir,
                            std::string_view nothing_done) {
  // The argument is evaluated first, so the gate has answered before why_not looks at the folder.
  return why_not(fs, gate.hold(db, /*notes_required=*/true), db, shown_dir, nothing_done);
}

std::string why_not_written(os::FileSystem& fs, Run& run, const notes::Database& db,
                            const std::string& shown_dir, std::string_view nothing_done) {
  return why_not(fs, run.hold(db, /*notes_required=*/true), db, shown_dir, nothing_done);
}

}  // namespace quillet::run

#include "cli/read_snapshot.h"

#include "paf/found_names.h"
#include "paf/record_file.h"

namespace quillet::cli {

std::optional<ReadSnapshot> read_snapshot(CommandIo& io, std::string_view word,
                                          const std::string& dir, const DatabasePaths& paths) {
  auto indiv = paf::open_found(io.fs, paths.indiv, paf::OpenMode::read_only);
  auto notes = paf::open_found(io.fs, paths.notes, paf::OpenMode::read_only);
  if (!indiv->try_read_lock() || !notes->try_read_lock()) {
    complain(io, word,
             "the database in " + dir +
                 " is being written by another program; nothing was read, try again when it "
                 "has finished");
    return std::nullopt;
  }
  paf::IndividualFile indiv_records{paf::borrow_records(*indiv, paf::IndividualRecord::kSize)};
  paf::NotesFile note_records{paf::borrow_records(*notes, paf::kNoteRecordSize)};
  paf::NameFile names{paf::RecordFile(paf::open_found(io.fs, paths.names, paf::OpenMode::read_only),
                                      paf::NameRecord::kSize)};
  return ReadSnapshot{std::move(indiv), std::move(notes), std::move(indiv_records),
                      std::move(names), std::move(note_records)};
}

}  // namespace quillet::cli

// The notes as plain text files, one per individual with notes, for those
// who would rather keep text: "<rin>-<SURNAME>-<Given>.txt" in one folder,
// the notes in UTF-8 with an empty line where PAF shows one. Each file
// replaces one of its name whole (ReplacingFile).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "gedcom/gedcom_export.h"
#include "os/file_system.h"

namespace quillet::gedcom {

// "12-SMITH-John.txt": the RIN, the surname with a-z in capitals and the
// first given name, each made safe for a file name: a '/', a '\' or a
// control character becomes '_', and nothing begins with '.'.
std::string note_file_name(std::uint32_t rin, std::string_view surname, std::string_view given);

// Writes a file for each individual's notes it is handed into `folder`.
class NoteTextFiles : public NotesReceiver {
 public:
  // `folder` is a host path ending in '/'. REQUIRES: `fs` outlives this.
  NoteTextFiles(os::FileSystem& fs, std::string folder) : fs_(fs), folder_(std::move(folder)) {}
  void take(const IndividualNotes& notes) override;
  std::uint32_t written() const { return written_; }

 private:
  os::FileSystem& fs_;
  std::string folder_;
  std::uint32_t written_ = 0;
};

}  // namespace quillet::gedcom

// Fuzzes the end-marker rule as its users apply it, over any NOTES2.DAT:
//  * the survey calls the file clean exactly when the note file check
//    writes nothing (the check is skipped on the survey's word, so a
//    drift between them would leave records uncleaned; inputs stay far
//    below the 16 MiB past which the survey reads no longer every record
//    and calls no file clean);
//  * after the check the survey calls the file clean, and a second check
//    writes nothing;
//  * the check changes no individual's notes as the decoder reads them,
//    from whatever block a chain starts.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_check.h"
#include "notes/note_file_check.h"
#include "os/memory_file.h"
#include "paf/individual_file.h"
#include "paf/individual_record.h"
#include "paf/note_block.h"
#include "paf/note_text.h"
#include "paf/notes_file.h"
#include "paf/notes_survey.h"
#include "paf/record_file.h"

namespace {

using quillet::fuzz::check;
using quillet::os::MemoryFile;
using Bytes = std::vector<std::uint8_t>;
namespace paf = quillet::paf;

struct Files {
  MemoryFile* notes_bytes = nullptr;  // owned by `notes`
  paf::NotesFile notes;
  paf::IndividualFile indiv;
};

Files open_files(const Bytes& notes) {
  auto file = std::make_unique<MemoryFile>(notes);
  MemoryFile* bytes = file.get();
  return {bytes, paf::NotesFile{paf::RecordFile(std::move(file), paf::kNoteRecordSize)},
          paf::IndividualFile{paf::RecordFile(std::make_unique<MemoryFile>(Bytes{}),
                                              paf::IndividualRecord::kSize)}};
}

bool surveyed_clean(const Bytes& notes) {
  Files f = open_files(notes);
  return paf::survey_notes(f.indiv, f.notes).notes_clean;
}

// Runs the check; returns the file as it leaves it and how many records
// it wrote.
std::uint64_t run_check(Bytes& notes) {
  Files f = open_files(notes);
  const std::uint64_t written = quillet::notes::clear_behind_end_markers(f.notes, [] {});
  notes = f.notes_bytes->bytes();
  return written;
}

std::vector<paf::NoteText> every_chain(const Bytes& notes) {
  Files f = open_files(notes);
  std::vector<paf::NoteText> texts;
  const std::size_t blocks = notes.size() / paf::kNoteBlockSize + 1;
  for (std::size_t b = 1; b < blocks && b <= 65535; ++b) {
    texts.push_back(paf::read_note_text(f.notes, static_cast<std::uint16_t>(b)));
  }
  return texts;
}

bool same(const std::vector<paf::NoteText>& a, const std::vector<paf::NoteText>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto& x = a[i].damage;
    const auto& y = b[i].damage;
    if (a[i].lines != b[i].lines || x.has_value() != y.has_value()) return false;
    if (x && (x->kind != y->kind || x->from_block != y->from_block || x->to_block != y->to_block)) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes notes(data, data + size);
  const bool clean = surveyed_clean(notes);
  const std::vector<paf::NoteText> before = every_chain(notes);

  const std::uint64_t written = run_check(notes);
  check(clean == (written == 0), "the survey's clean is not the check's nothing to write");
  check(notes.size() == size, "the check changed the file's length");
  check(surveyed_clean(notes), "the survey finds records to clean after the check");
  check(run_check(notes) == 0, "a second check writes again");
  check(same(before, every_chain(notes)), "the check changed notes as the decoder reads them");
  return 0;
}

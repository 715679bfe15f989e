// The note file check: before text goes into a newly chosen database,
// every record of NOTES2.DAT from 5 on is cleared behind its end marker,
// and the second half of a block whose first half ends the text is
// cleared whole. The engine relies on both. Chains are not followed; only
// records whose bytes change are written, so a large file costs one
// buffered read pass and a handful of writes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "import/import_steps.h"
#include "paf/data_files.h"
#include "paf/notes_file.h"

namespace quillet::import {
namespace {

constexpr std::uint32_t kFirstChecked = 5;  // records 1-4: header and block 1

}  // namespace

void check_notes_file(Session& s) {
  auto& con = s.con;
  con.place_cursor(10, 14);
  con.put_line("  ***  STANDBY  Checking Note File ****");
  con.refresh();

  // A missing notes file is refused, not created: creating one would
  // invent the header bytes that PAF keeps there. The trap tells it.
  paf::NotesFile notes = paf::open_notes_file(s.fs, paf::data_file_paths(s.st.data_dir).notes);
  // Whole records only: an incomplete last record is left as it is.
  const double record_total = std::min<double>(std::floor(notes.records.record_count()),
                                               std::numeric_limits<std::uint32_t>::max());
  const auto last = static_cast<std::uint64_t>(record_total);

  bool clear_next = false;
  for (std::uint64_t n = kFirstChecked; n <= last; ++n) {
    const auto r = static_cast<std::uint32_t>(n);
    paf::NoteRecord rec = paf::read_note_record(notes, r).record;
    const paf::NoteRecord before = rec;
    const bool first_half = paf::is_first_half(r);
    if (clear_next && !first_half) {
      rec.fill(0);
      clear_next = false;
    } else {
      const int q = paf::trim_at_end_marker(
          rec, first_half ? paf::kFirstHalfTextStart : paf::kSecondHalfTextStart);
      if (q > 0 && first_half) clear_next = true;
    }
    if (rec != before) paf::write_note_record(notes, r, rec);
  }
  notes.records.close();

  con.erase_span(10, 14, 42);
}

}  // namespace quillet::import

// The note file check: before text goes into a newly chosen database,
// every record of NOTES2.DAT from 5 on is cleared behind its end marker,
// and the second half of a block whose first half ends the text is
// cleared whole. The engine relies on both. Chains are not followed; only
// records whose bytes change are written, and consecutive changed records
// go out in one write (up to kRunRecords of them), so a large file costs
// one buffered read pass and few writes even when every record changes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "import/import_steps.h"
#include "import/note_file_check.h"
#include "paf/data_files.h"
#include "paf/notes_file.h"

namespace quillet::import {
namespace {

constexpr std::uint32_t kFirstChecked = 5;  // records 1-4: header and block 1
// The longest run written at once: 256 KiB, few writes for any file while
// the memory held stays small.
constexpr std::size_t kRunRecords = 2048;

// Changed records waiting to go out together, from record `first` on.
class WriteRun {
 public:
  explicit WriteRun(paf::NotesFile& notes) : notes_(notes) { bytes_.reserve(kRunRecords * 128); }
  // Adds record r, which follows the run's last record or starts a new run.
  void add(std::uint32_t r, const paf::NoteRecord& rec) {
    if (!bytes_.empty() && (r != next_ || bytes_.size() == kRunRecords * rec.size())) flush();
    if (bytes_.empty()) first_ = r;
    bytes_.insert(bytes_.end(), rec.begin(), rec.end());
    next_ = r + 1;
  }
  void flush() {
    if (bytes_.empty()) return;
    notes_.records.write(first_, bytes_);
    bytes_.clear();
  }

 private:
  paf::NotesFile& notes_;
  std::vector<std::uint8_t> bytes_;
  std::uint32_t first_ = 0;
  std::uint32_t next_ = 0;
};

}  // namespace

std::uint64_t clear_behind_end_markers(paf::NotesFile& notes,
                                       const std::function<void()>& before_write) {
  // Whole records only: an incomplete last record is left as it is.
  const double record_total = std::min<double>(std::floor(notes.records.record_count()),
                                               std::numeric_limits<std::uint32_t>::max());
  const auto last = static_cast<std::uint64_t>(record_total);

  bool clear_next = false;
  WriteRun run(notes);
  std::uint64_t changed = 0;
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
    if (rec != before) {
      if (changed++ == 0) before_write();  // the run's backup, before any write
      run.add(r, rec);
    }
  }
  run.flush();
  return changed;
}

void check_notes_file(Session& s) {
  auto& con = s.con;
  con.place_cursor(10, 14);
  con.put_line("  ***  STANDBY  Checking Note File ****");
  con.refresh();

  // A missing notes file is refused, not created: creating one would
  // invent the header bytes that PAF keeps there. The trap tells it.
  paf::NotesFile notes = paf::open_notes_file(s.fs, paf::data_file_paths(s.st.data_dir).notes);
  clear_behind_end_markers(notes, [&] { state::before_write(s); });
  notes.records.close();

  con.erase_span(10, 14, 42);
}

}  // namespace quillet::import

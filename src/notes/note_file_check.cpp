// The note file check: before text goes into a newly chosen database,
// every record of NOTES2.DAT from 5 on is cleared behind its end marker,
// and the second half of a block whose first half ends the text is
// cleared whole. The engine relies on both. Chains are not followed; only
// records whose bytes change are written. The file is read in stretches of
// 256 KiB, cleaned in place, and each run of consecutive changed records
// goes out in one write, so a large file costs a few dozen reads and
// writes even when every record changes. When the survey of the database
// has just read every record and found nothing to change, the file is not
// read again.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>

#include "notes/note_file_check.h"
#include "paf/notes_file.h"
#include "paf/zero_bytes.h"

namespace quillet::notes {
namespace {

constexpr std::uint32_t kFirstChecked = 5;  // records 1-4: header and block 1
// Records read and cleaned at a time, in place: 256 KiB, few reads and
// writes for any file while the memory held stays small. A run of changed
// records goes out in one write within such a stretch.
constexpr std::uint64_t kStretchRecords = 2048;

bool any_set(std::span<const std::uint8_t> bytes) { return !paf::all_zero(bytes); }

// Zeroes `rec` from its first end marker (three zero bytes, searched from
// character `start`) on. Returns whether an end marker was found, and sets
// `changed` when a byte changed.
bool trim_in_place(std::span<std::uint8_t> rec, int start, bool& changed) {
  const paf::ZeroMap zeros(rec);
  const std::size_t q = zeros.three_zeros_from(static_cast<std::size_t>(start - 1));
  if (q == rec.size()) {
    changed = false;
    return false;
  }
  changed = !zeros.zero_from(q + 3);
  if (changed)
    std::fill(rec.begin() + static_cast<std::ptrdiff_t>(q + 3), rec.end(), std::uint8_t{0});
  return true;
}

// Cleans one record in place: a second half after a first half that ends
// the text is cleared whole, any other record behind its end marker.
// `clear_next` carries that from a first half to the record after it.
// Returns whether a byte changed.
bool clean_record(std::span<std::uint8_t> rec, bool first_half, bool& clear_next) {
  bool changed = false;
  if (clear_next && !first_half) {
    changed = any_set(rec);
    if (changed) std::fill(rec.begin(), rec.end(), std::uint8_t{0});
    clear_next = false;
  } else {
    const bool marker = trim_in_place(
        rec, first_half ? paf::kFirstHalfTextStart : paf::kSecondHalfTextStart, changed);
    if (marker && first_half) clear_next = true;
  }
  return changed;
}

}  // namespace

std::uint64_t clear_behind_end_markers(paf::NotesFile& notes,
                                       const std::function<void()>& before_write) {
  // Whole records only: an incomplete last record is left as it is.
  const std::uint64_t last = std::min<std::uint64_t>(notes.records.length() / paf::kNoteRecordSize,
                                                     std::numeric_limits<std::uint32_t>::max());
  constexpr std::size_t kSize = paf::kNoteRecordSize;

  // One buffer for the whole pass, not zeroed: each read fills the part
  // that is cleaned and written.
  const std::size_t stretch_bytes =
      last >= kFirstChecked ? std::min(kStretchRecords, last) * kSize : 0;
  const auto stretch = std::make_unique_for_overwrite<std::uint8_t[]>(stretch_bytes);
  bool clear_next = false;
  std::uint64_t changed_total = 0;
  for (std::uint64_t first = kFirstChecked; first <= last; first += kStretchRecords) {
    const std::uint64_t count = std::min(kStretchRecords, last - first + 1);
    const std::span<std::uint8_t> bytes(stretch.get(), count * kSize);
    notes.records.read(static_cast<std::uint32_t>(first), bytes);

    constexpr std::uint64_t kNoRun = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t run_start = kNoRun;  // first changed record of the run
    auto write_run = [&](std::uint64_t end) {
      if (run_start == kNoRun) return;
      if (changed_total == 0) before_write();  // the run's backup, before any write
      const std::uint64_t n = end - run_start;
      notes.records.write(static_cast<std::uint32_t>(first + run_start),
                          bytes.subspan(run_start * kSize, n * kSize));
      changed_total += n;
      run_start = kNoRun;
    };
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::span<std::uint8_t> rec = bytes.subspan(i * kSize, kSize);
      const bool first_half = paf::is_first_half(static_cast<std::uint32_t>(first + i));
      const bool changed = clean_record(rec, first_half, clear_next);
      if (changed && run_start == kNoRun) run_start = i;
      if (!changed) write_run(i);
    }
    write_run(count);
  }
  return changed_total;
}

}  // namespace quillet::notes

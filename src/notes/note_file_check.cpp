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
#include <utility>

#include "notes/note_file_check.h"
#include "paf/end_marker.h"
#include "paf/notes_file.h"

namespace quillet::notes {
namespace {

constexpr std::uint32_t kFirstChecked = 5;  // records 1-4: header and block 1
// Records read and cleaned at a time, in place: 256 KiB, few reads and
// writes for any file while the memory held stays small. A run of changed
// records goes out in one write within such a stretch.
constexpr std::uint64_t kStretchRecords = 2048;

static_assert(kStretchRecords % 2 == 0, "a stretch starts at a first half and holds whole blocks");

// Cleans one block in place by the end-marker rule; `second` is empty when
// the file does not wholly hold the block's second half. Says which halves
// changed.
std::pair<bool, bool> clean_block(std::span<std::uint8_t> first, std::span<std::uint8_t> second) {
  const paf::TextEnd end = paf::find_text_end(first, second);
  paf::clear_behind_text_end(first, second, end);
  return {end.first_stray, end.second_stray};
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
    auto note_record = [&](std::uint64_t i, bool changed) {
      if (changed && run_start == kNoRun) run_start = i;
      if (!changed) write_run(i);
    };
    // Record 5 and each stretch start a block, so records pair up as the
    // halves of a block, but for a last first half without its second.
    for (std::uint64_t i = 0; i < count; i += 2) {
      const bool has_second = i + 1 < count;
      const auto [first_changed, second_changed] = clean_block(
          bytes.subspan(i * kSize, kSize), bytes.subspan((i + 1) * kSize, has_second ? kSize : 0));
      note_record(i, first_changed);
      if (has_second) note_record(i + 1, second_changed);
    }
    write_run(count);
  }
  return changed_total;
}

}  // namespace quillet::notes

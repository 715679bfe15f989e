// The note file check: before text goes into a newly chosen database,
// every record of NOTES2.DAT from 5 on is cleared behind its end marker,
// and the second half of a block whose first half ends the text is
// cleared whole. The engine relies on both. Chains are not followed; only
// records whose bytes change are written, so a large file costs one read
// pass and a handful of writes.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "import/import_steps.h"
#include "paf/dos_path.h"
#include "paf/file_error.h"

namespace quillet::import {
namespace {

constexpr std::size_t kRecord = 128;
constexpr std::uint32_t kFirstChecked = 5;  // records 1-4: header and block 1
constexpr std::size_t kChunkRecords = 512;

using Record = std::array<std::uint8_t, kRecord>;

// Zeroes the record from the first three consecutive zero bytes found at
// or after character `start` (1-based); returns that position, 0 if none.
std::size_t trim_at_end_marker(Record& r, std::size_t start) {
  for (std::size_t i = start - 1; i + 2 < kRecord; ++i) {
    if (r[i] == 0 && r[i + 1] == 0 && r[i + 2] == 0) {
      std::fill(r.begin() + static_cast<std::ptrdiff_t>(i), r.end(), 0);
      return i + 1;
    }
  }
  return 0;
}

void refuse_missing(Session& s, const std::string& path) {
  auto& con = s.con;
  con.erase_span(10, 14, 42);
  con.warning_tone();
  con.set_colours(console::kBrightWhite, console::kBlack);
  con.place_cursor(10, 14);
  con.put_line("NOTES2.DAT not found at " + s.st.data_dir);
  con.place_cursor(12, 25);
  con.show_key_prompt({"<", "R", ">estart or <", "Q", ">uit ?"}, true);
  // The trap's restart-or-quit wait follows; creating the file would
  // invent PAF's header.
  throw paf::FileError(paf::FileOp::open, path, ENOENT, "no notes file");
}

}  // namespace

void check_notes_file(Session& s) {
  auto& con = s.con;
  con.place_cursor(10, 14);
  con.put_line("  ***  STANDBY  Checking Note File ****");
  con.refresh();

  const std::string path = paf::host_path(s.st.data_dir + "NOTES2.DAT");
  const paf::Found found = s.fs.find(path);
  if (found.kind != paf::Found::Kind::file) refuse_missing(s, path);

  auto file = s.fs.open(found.path, paf::OpenMode::read_write);
  // Whole records only: an incomplete last record is left as it is.
  const std::uint64_t record_total = file->length() / kRecord;

  bool clear_next = false;
  std::vector<std::uint8_t> chunk;
  for (std::uint64_t first = kFirstChecked; first <= record_total; first += kChunkRecords) {
    const std::uint64_t count = std::min<std::uint64_t>(kChunkRecords, record_total - first + 1);
    chunk.resize(count * kRecord);
    file->read_at((first - 1) * kRecord, chunk);
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint64_t r = first + i;
      Record rec;
      std::copy_n(chunk.begin() + static_cast<std::ptrdiff_t>(i * kRecord), kRecord, rec.begin());
      const Record before = rec;
      const bool first_half = r % 2 == 1;
      if (clear_next && !first_half) {
        rec.fill(0);
        clear_next = false;
      } else if (trim_at_end_marker(rec, first_half ? 3 : 1) > 0 && first_half) {
        clear_next = true;
      }
      if (rec != before) file->write_at((r - 1) * kRecord, rec);
    }
  }
  file->close();

  con.erase_span(10, 14, 42);
}

}  // namespace quillet::import

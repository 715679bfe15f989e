// Operations on MARR2.DAT: 28-byte records, opened read only around one
// relative lookup and closed again. An entry past the end of the file
// gives no marriage, and so no relative.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "os/file_system.h"
#include "paf/marriage_record.h"
#include "paf/record_file.h"

namespace quillet::paf {

struct MarriageFile {
  RecordFile records;
};

// `marr_path` is the DOS-style path of ProgramState. A missing file throws
// FileError (open, ENOENT).
MarriageFile open_marriage_file(os::FileSystem& fs, const std::string& marr_path);

// The marriage of entry `entry` (record entry + 1), or nothing when that
// record does not lie wholly inside the file.
// REQUIRES: entry >= 1 (a present reference).
std::optional<MarriageRecord> read_marriage(MarriageFile& f, std::uint16_t entry);

void close_marriage_file(MarriageFile& f);

}  // namespace quillet::paf

/*
 * Looks up single marriages by entry number in a file opened read only.
 */
#include "paf/marriage_file.h"

#include "paf/references.h"

namespace quillet::paf {

MarriageFile open_marriage_file(os::FileSystem& fs, const std::string& marr_path) {
  return {RecordFile(open_found(fs, marr_path, os::OpenMode::read_only), MarriageRecord::kSize)};
}

std::optional<MarriageRecord> read_marriage(MarriageFile& f, std::uint16_t entry) {
  MarriageRecord m;
  // A partly read record counts as absent, so no RIN is ever taken from an incomplete one.
  if (f.records.read(ref_record(entry), m.bytes) < m.bytes.size()) return std::nullopt;
  return m;
}

void close_marriage_file(MarriageFile& f) { f.records.close(); }

}  // namespace quillet::paf

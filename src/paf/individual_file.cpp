/*
 * Reads and writes whole records by number. Reads go through read_record, which reports a short
 * read as past_end; RINs and name entries become record numbers first, while the _at functions
 * take record numbers directly.
 */
#include "paf/individual_file.h"

#include <cmath>
#include <string_view>

#include "paf/decimal_text.h"
#include "paf/name_text.h"
#include "paf/references.h"

namespace quillet::paf {
namespace {

template <class Record>
RecordRead<Record> read_record(RecordFile& f, std::uint32_t record) {
  RecordRead<Record> r;
  const std::size_t got = f.read(record, r.record.bytes);
  r.past_end = got < r.record.bytes.size();
  return r;
}

}  // namespace

IndividualFile open_individual_file(os::FileSystem& fs, const std::string& indiv_path) {
  return {
      RecordFile(open_found(fs, indiv_path, os::OpenMode::read_write), IndividualRecord::kSize)};
}

double parse_individual_count(std::span<const std::uint8_t> header) {
  // REQUIRES: at least 11 bytes in `header`, since subspan does not check the range.
  const auto field = header.subspan(1, 10);
  return read_number(std::string_view(reinterpret_cast<const char*>(field.data()), field.size()));
}

double individual_count(IndividualFile& f) {
  return parse_individual_count(read_record<IndividualRecord>(f.records, 1).record.bytes);
}

double individual_count_by_length(IndividualFile& f) { return f.records.record_count() - 1; }

double whole_individuals(os::FileSystem& fs, const std::string& indiv_path) {
  IndividualFile f = open_individual_file(fs, indiv_path);
  // Rounding down drops an incomplete last record: 230 bytes are 2.5 records, which gives 1.5 and
  // so 1 individual. An empty file gives -1.
  const double count = std::floor(individual_count_by_length(f));
  f.records.close();
  return count;
}

RecordRead<IndividualRecord> read_individual(IndividualFile& f, double rin) {
  return read_individual_at(f, rin_record(rin));
}

RecordRead<IndividualRecord> read_individual_at(IndividualFile& f, std::uint32_t record) {
  return read_record<IndividualRecord>(f.records, record);
}

void write_individual_at(IndividualFile& f, std::uint32_t record, const IndividualRecord& rec) {
  f.records.write(record, rec.bytes);
}

RecordRead<NameRecord> read_name(NameFile& f, std::uint16_t entry) {
  return read_record<NameRecord>(f.records, ref_record(entry));
}

std::string entry_name(NameFile& f, std::uint16_t entry) {
  // past_end needs no test here: a name past the end is 17 zero bytes, which trim_name removes as
  // padding.
  return trim_name(read_name(f, entry).record.name_text());
}

}  // namespace quillet::paf

// Operations on INDIV2.DAT (92-byte records, opened for reading and
// writing) and NAME2.DAT (21-byte records, read only). The files are found
// in the data directory without regard to case; neither is ever created.
//
// The only write to either file is a new notes pointer: the engine plans
// the record with IndividualRecord::set_notes_ref and writes it back with
// write_individual_at.
//
// A record that lies (partly) past the end reads as zero bytes and says
// so; a name past the end is therefore an empty name.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "os/file_system.h"
#include "paf/individual_record.h"
#include "paf/name_record.h"
#include "paf/record_file.h"

namespace quillet::paf {

// The most individuals a database can hold: every reference to one is 2
// bytes. An INDIV2.DAT longer than a header and this many records is
// damage, never a count to run over.
inline constexpr std::uint32_t kMostIndividuals = 65535;

struct IndividualFile {
  RecordFile records;
};

struct NameFile {
  RecordFile records;
};

// `indiv_path` is the DOS-style path of ProgramState.
IndividualFile open_individual_file(os::FileSystem& fs, const std::string& indiv_path);

// individual_count read from a header record (characters 2 to 11 as
// decimal text; no digits give 0).
double parse_individual_count(std::span<const std::uint8_t> header);
// Reads record 1 and returns its individual_count. An empty file gives 0.
double individual_count(IndividualFile& f);
// File length / 92 - 1, as a real number (93 x 92 bytes give 92).
double individual_count_by_length(IndividualFile& f);
// Opens INDIV2.DAT at the DOS-style `indiv_path`, counts its whole
// individual records (the RINs that exist) and closes it again. An
// incomplete record at the end does not count.
double whole_individuals(os::FileSystem& fs, const std::string& indiv_path);

// The record of RIN `rin` (record rin_record(rin)).
RecordRead<IndividualRecord> read_individual(IndividualFile& f, double rin);
// The record with number `record` (from 1). Record 0 throws FileError.
RecordRead<IndividualRecord> read_individual_at(IndividualFile& f, std::uint32_t record);
// Writes all 92 bytes of `rec` to record `record` in one write.
void write_individual_at(IndividualFile& f, std::uint32_t record, const IndividualRecord& rec);

// The record of name entry `entry` (record entry + 1).
RecordRead<NameRecord> read_name(NameFile& f, std::uint16_t entry);
// trim_name of the entry's name_text; "" for an entry past the end.
std::string entry_name(NameFile& f, std::uint16_t entry);

}  // namespace quillet::paf

// Where a command's database is, checked before any of its files is read,
// so that each mistake is named as what it is: a folder that is not there,
// a file given as the folder, a folder without one of the PAF files, and
// an INDIV2.DAT whose size gives no individuals (or more than RINs can
// number). No count of individuals comes from a size that makes none.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "cli/command_io.h"
#include "paf/individual_file.h"

namespace quillet::cli {

using paf::kMostIndividuals;

// The paths of the database in `dir` when it is a folder holding each of
// `files` (names of paf/data_files.h); otherwise nothing, after telling
// why on standard error ("quillet WORD: ..."). A failure of the machine
// while looking throws os::FileError.
std::optional<DatabasePaths> find_database(CommandIo& io, std::string_view word,
                                           const std::string& dir,
                                           std::initializer_list<std::string_view> files);

// The individuals of the open INDIV2.DAT by its length: its whole records
// after the header. Nothing, after telling why, when that is none (a file
// under two records) or more than kMostIndividuals.
std::optional<std::uint32_t> individuals_in(CommandIo& io, std::string_view word,
                                            const std::string& dir, paf::IndividualFile& indiv);

}  // namespace quillet::cli

// An individual's name as one line, for the candidate screen and the
// command-line tool alike.
#pragma once

#include <string>

#include "paf/individual_file.h"
#include "paf/individual_record.h"

namespace quillet::select {

// surname (folded) + ", " + first given name + " " + second given name, the
// separators kept when a part is empty; a name reference of 0 is an empty
// part, and so is a reference past the end of NAME2.DAT.
std::string name_line(paf::NameFile& names, const paf::IndividualRecord& individual);

}  // namespace quillet::select

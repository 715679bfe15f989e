// The two lines under a candidate's name on the lookup's candidate screen:
// a date (birth, else christening) and a relative (spouse, else father),
// from the text of candidate_text.h with the words the session holds. They
// let the user tell apart individuals of the same name before any notes
// change. Everything here only reads.
#pragma once

#include <string>

#include "console/console.h"
#include "paf/individual_file.h"
#include "paf/packed_date.h"
#include "select/candidate_text.h"
#include "state/program_state.h"
#include "state/step.h"

namespace quillet::select {

// Fills in the month and qualifier words that dates are written with.
void fill_date_words(state::ProgramState& st);

// format_date and pick_date with the words that the target choice filled
// in `st`.
std::string format_date(const paf::PackedDate& date, const state::ProgramState& st);
PickedDate pick_date(const paf::IndividualRecord& individual, const state::ProgramState& st);

// relative_line with the session's file system and MARR2.DAT
// (s.st.db.marriages).
std::string relative_line(state::Session& s, paf::IndividualFile& indiv, paf::NameFile& names,
                          const paf::IndividualRecord& candidate);

// Rows 5 and 6 from column 25 in the colours in effect: the date label and
// text, then the relative text (a blank line when it is empty).
void show_date_and_relative(console::Console& con, const std::string& date_text, DateSource source,
                            const std::string& relative);

}  // namespace quillet::select

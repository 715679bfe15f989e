// The two lines under a candidate's name on the lookup's candidate screen:
// a date (birth, else christening) and a relative (spouse, else father).
// They let the user tell apart individuals of the same name before any
// notes change. Everything here only reads.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "paf/individual_file.h"
#include "paf/packed_date.h"
#include "state/program_state.h"
#include "state/step.h"

namespace quillet::select {

// A date whose year is 0 or later than this counts as no date at all.
inline constexpr int latest_year = 1991;

enum class DateSource { birth, christening };
enum class RelativeMode { none, spouse, father };

// Fills in the month and qualifier words that dates are written with.
void fill_date_words(state::ProgramState& st);

// The display text of a date, from the month and qualifier words that the
// target choice filled in `st`; empty when the date is not usable. Nothing
// is trimmed: "Bef    1850" keeps the blanks of its empty day and month. A
// month of 13 to 31 has no word; the rest of the text is built as usual.
std::string format_date(const paf::PackedDate& date, const state::ProgramState& st);

struct PickedDate {
  std::string text;
  DateSource source = DateSource::birth;
};

// The birth date, else the christening date.
PickedDate pick_date(const paf::IndividualRecord& individual, const state::ProgramState& st);

// "Chr  : " for a christening date that gave a text, "Born : " otherwise.
std::string_view date_label(const std::string& text, DateSource source);

// surname (folded) + ", " + first given name + " " + second given name, the
// separators kept when a part is empty; a name reference of 0 is an empty
// part, and so is a reference past the end of NAME2.DAT.
std::string name_line(paf::NameFile& names, const paf::IndividualRecord& individual);

// The spouse ("Husband : ", "Wife : ", or no label for a spouse of neither
// sex), else the father ("Father : "), by name; empty when there is none
// to show. Opens MARR2.DAT (s.st.marr_path) only when the candidate has a
// marriage reference, and closes it again before returning, whatever the
// outcome. The relative is read through `indiv` and `names` into a record
// of its own.
//
// Decided here, since PAF data may be incomplete: a candidate of neither
// sex in its own marriage has no known partner, so the father is shown if
// there is one; a missing MARR2.DAT, a marriage entry past its end and a
// relative's RIN past the end of INDIV2.DAT all give the empty text.
std::string relative_line(state::Session& s, paf::IndividualFile& indiv, paf::NameFile& names,
                          const paf::IndividualRecord& candidate);
// The same without a session: MARR2.DAT at `marr_path`.
std::string relative_line(paf::FileSystem& fs, const std::string& marr_path,
                          paf::IndividualFile& indiv, paf::NameFile& names,
                          const paf::IndividualRecord& candidate);

// Rows 5 and 6 from column 25 in the colours in effect: the date label and
// text, then the relative text (a blank line when it is empty).
void show_date_and_relative(console::Console& con, const std::string& date_text, DateSource source,
                            const std::string& relative);

}  // namespace quillet::select

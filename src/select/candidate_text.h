// The date and relative lines of a candidate as text, without a screen:
// the lookup's candidate screen shows them and `quillet find` prints them.
// Everything here only reads.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "os/file_system.h"
#include "paf/individual_file.h"
#include "paf/packed_date.h"
#include "select/name_line.h"

namespace quillet::select {

// A date whose year is 0 or later than this counts as no date at all.
inline constexpr int latest_year = 1991;

enum class DateSource { birth, christening };
enum class RelativeMode { none, spouse, father };

// The words that dates are written with: month 1 to 12 (0 has none) and
// the qualifiers before, about, none and after.
struct DateWords {
  std::array<std::string, 13> months;
  std::array<std::string, 4> qualifiers;
};
const DateWords& date_words();

// The display text of a date in `words`; empty when the date is not
// usable. Nothing is trimmed: "Bef    1850" keeps the blanks of its empty
// day and month. A month of 13 to 31 has no word; the rest of the text is
// built as usual.
std::string format_date(const paf::PackedDate& date, const DateWords& words);

struct PickedDate {
  std::string text;
  DateSource source = DateSource::birth;
};

// The birth date, else the christening date.
PickedDate pick_date(const paf::IndividualRecord& individual, const DateWords& words);

// "Chr  : " for a christening date that gave a text, "Born : " otherwise.
std::string_view date_label(const std::string& text, DateSource source);

// The spouse ("Husband : ", "Wife : ", or no label for a spouse of neither
// sex), else the father ("Father : "), by name; empty when there is none
// to show. Opens MARR2.DAT (`marr_path`) only when the candidate has a
// marriage reference, and closes it again before returning, whatever the
// outcome. The relative is read through `indiv` and `names` into a record
// of its own.
//
// Decided here, since PAF data may be incomplete: a candidate of neither
// sex in its own marriage has no known partner, so the father is shown if
// there is one; a missing MARR2.DAT, a marriage entry past its end and a
// relative's RIN past the end of INDIV2.DAT all give the empty text.
std::string relative_line(os::FileSystem& fs, const std::string& marr_path,
                          paf::IndividualFile& indiv, paf::NameFile& names,
                          const paf::IndividualRecord& candidate);

}  // namespace quillet::select

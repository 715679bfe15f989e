/*
 * Passes the words and the marriage path held in the session to the functions of candidate_text.h,
 * and puts the resulting lines on the screen. fill_date_words has to run before the date functions
 * here, which take their words from the state.
 */
#include "select/candidate_lines.h"

namespace quillet::select {
namespace {

DateWords words_of(const state::ProgramState& st) { return {st.month_names, st.date_qualifiers}; }

}  // namespace

void fill_date_words(state::ProgramState& st) {
  st.month_names = date_words().months;
  st.date_qualifiers = date_words().qualifiers;
}

std::string format_date(const paf::PackedDate& date, const state::ProgramState& st) {
  // The DateWords argument selects the overload of candidate_text.h, so this does not call itself.
  return format_date(date, words_of(st));
}

PickedDate pick_date(const paf::IndividualRecord& individual, const state::ProgramState& st) {
  return pick_date(individual, words_of(st));
}

std::string relative_line(state::Session& s, paf::IndividualFile& indiv, paf::NameFile& names,
                          const paf::IndividualRecord& candidate) {
  return relative_line(s.fs, s.st.db.marriages, indiv, names, candidate);
}

void show_date_and_relative(console::Console& con, const std::string& date_text, DateSource source,
                            const std::string& relative) {
  con.tab_to(25);
  con.put_text(date_label(date_text, source));
  con.put_line(date_text);
  con.tab_to(25);
  con.put_line(relative);
}

}  // namespace quillet::select

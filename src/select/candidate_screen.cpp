// The candidate screen: RIN and name in bright white on row 4, the date
// and relative lines below, and the yes/no question on row 10.
#include "select/internal/candidate_screen.h"

#include "console/grid.h"
#include "paf/record_file.h"
#include "select/candidate_lines.h"

namespace quillet::select {

// The files stay in s.files and the returned LookupFiles work on them, so s.files must keep them
// open for as long as the result is in use.
LookupFiles open_lookup_files(state::Session& s) {
  s.files.indiv = paf::open_found(s.fs, s.st.db.indiv, os::OpenMode::read_write);
  s.files.names = paf::open_found(s.fs, s.st.db.names, os::OpenMode::read_only);
  return {{paf::borrow_records(*s.files.indiv, paf::IndividualRecord::kSize)},
          {paf::borrow_records(*s.files.names, paf::NameRecord::kSize)}};
}

bool offer_candidate(state::Session& s, LookupFiles& files,
                     const paf::IndividualRecord& candidate) {
  auto& con = s.con;
  // All three texts are made before the screen is cleared, so a read that throws leaves the
  // previous screen standing.
  const std::string name = name_line(files.names, candidate);
  const PickedDate date = pick_date(candidate, s.st);
  const std::string relative = relative_line(s, files.indiv, files.names, candidate);

  con.clear_screen();
  con.place_cursor(4, 10);
  con.set_colours(console::kBrightWhite, console::kBlack);
  con.put_text("RIN ");
  // The number comes from the state, not from `candidate`: the caller must have set current_rin to
  // match.
  con.put_number(s.st.current_rin);
  con.tab_to(25);
  con.put_line(name);
  con.set_colours(console::kWhite, console::kBlack);
  show_date_and_relative(con, date.text, date.source, relative);

  con.place_cursor(10, 16);
  con.show_key_prompt({"Is this the individual you want [", "Y", "/N] ? "}, false);
  con.warning_tone();
  // Positions in "NnYy" count from 1, so Y and y give 3 and 4, and above 2 means yes.
  return con.choose_key("NnYy", s.st.last_key) > 2;
}

}  // namespace quillet::select

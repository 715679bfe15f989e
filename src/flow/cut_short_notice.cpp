// On choosing a database whose latest run was cut short, the location
// screen says so on two rows that its own texts leave empty, and names
// the command that finishes that run, with the data directory quoted for
// a shell so that it can be pasted. The session's write guard knows the
// run records; without one nothing is shown.
#include "console/cp437.h"
#include "flow/flow_steps.h"
#include "paf/shell_word.h"

namespace quillet::flow {

void show_cut_short_notice(state::Session& s) {
  if (s.guard == nullptr || !s.guard->latest_run_cut_short(s.st.data_dir)) return;
  auto& con = s.con;
  con.set_colours(console::kBrightWhite, console::kBlack);
  con.place_cursor(kCutShortRow, 14);
  con.put_line("The latest run on this database was cut short.");
  con.place_cursor(kCutShortRow + 1, 14);
  con.put_line(
      console::typed_to_cp437("To finish it, quit and run: quillet resume " +
                              paf::shell_word(s.st.data_dir.empty() ? "." : s.st.data_dir)));
  con.set_colours(console::kWhite, console::kBlack);
}

}  // namespace quillet::flow

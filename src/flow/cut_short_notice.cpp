// On choosing a database whose latest run was cut short, the location
// screen says so on two rows that its own texts leave empty, and names
// the command that finishes that run, as the session's write guard gives
// it, quoted so that it can be pasted into a shell; without a guard
// nothing is shown.
#include "console/cp437.h"
#include "flow/flow_steps.h"

namespace quillet::flow {

void show_cut_short_notice(state::Session& s) {
  if (s.guard == nullptr) return;
  const std::string command = s.guard->resume_command(s.st.db.data_dir);
  if (command.empty()) return;
  auto& con = s.con;
  con.set_colours(console::kBrightWhite, console::kBlack);
  con.place_cursor(kCutShortRow, 14);
  con.put_line("The latest run on this database was cut short.");
  con.place_cursor(kCutShortRow + 1, 14);
  con.put_line(console::typed_to_cp437("To finish it, quit and run: " + command));
  con.set_colours(console::kWhite, console::kBlack);
}

}  // namespace quillet::flow

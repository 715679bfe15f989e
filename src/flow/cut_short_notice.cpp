// On choosing a database whose latest run was cut short, the location
// screen says so on two rows that its own texts leave empty, and names
// the command that finishes that run, with the data directory quoted for
// a shell so that it can be pasted.
#include "backup/run_record_file.h"
#include "backup/shell_word.h"
#include "console/cp437.h"
#include "flow/flow_steps.h"
#include "paf/dos_path.h"
#include "paf/file_error.h"

namespace quillet::flow {

void show_cut_short_notice(state::Session& s) {
  std::string dir = paf::host_path(s.st.data_dir);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  bool cut_short = false;
  try {
    cut_short = backup::cut_short(backup::latest_run_record(s.fs, dir));
  } catch (const paf::FileError&) {
    // A record that cannot be read is no reason to refuse the database:
    // the backup before the first write reads the same folder and tells
    // its failure.
  }
  if (!cut_short) return;
  auto& con = s.con;
  con.set_colours(console::kBrightWhite, console::kBlack);
  con.place_cursor(kCutShortRow, 14);
  con.put_line("The latest run on this database was cut short.");
  con.place_cursor(kCutShortRow + 1, 14);
  con.put_line(console::typed_to_cp437(
      "To finish it, quit and run: quillet resume " +
      backup::shell_word(s.st.data_dir.empty() ? "." : s.st.data_dir)));
  con.set_colours(console::kWhite, console::kBlack);
}

}  // namespace quillet::flow

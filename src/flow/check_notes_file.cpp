// The note file check as a step's part: its standby line while the core
// (run::Run::check_note_file) clears every record behind its end marker.
#include <memory>

#include "flow/flow_steps.h"
#include "notes/database.h"

namespace quillet::flow {

void check_notes_file(Session& s) {
  auto& con = s.con;
  con.place_cursor(10, 14);
  con.put_line("  ***  STANDBY  Checking Note File ****");
  con.refresh();
  // A missing notes file is refused, not created; the trap tells it.
  if (!s.run) s.run = std::make_unique<run::Run>(s.fs, s.database, s.guard, s.tally);
  s.run->check_note_file(notes::Database::in(s.st.db.data_dir));
  con.erase_span(10, 14, 42);
}

}  // namespace quillet::flow

// The note file check as a step's part: its standby line while the core
// (notes/note_file_check.h) clears every record behind its end marker.
#include "flow/flow_steps.h"
#include "notes/database.h"
#include "notes/note_file_check.h"
#include "paf/notes_file.h"

namespace quillet::flow {

void check_notes_file(Session& s, bool surveyed_clean) {
  auto& con = s.con;
  con.place_cursor(10, 14);
  con.put_line("  ***  STANDBY  Checking Note File ****");
  con.refresh();
  if (surveyed_clean) {
    con.erase_span(10, 14, 42);
    return;
  }

  // A missing notes file is refused, not created: creating one would
  // invent the header bytes that PAF keeps there. The trap tells it.
  paf::NotesFile notes = paf::open_notes_file(s.fs, notes::Database::in(s.st.data_dir).notes);
  notes::clear_behind_end_markers(notes, [&] { state::before_write(s); });
  notes.records.close();

  con.erase_span(10, 14, 42);
}

}  // namespace quillet::flow

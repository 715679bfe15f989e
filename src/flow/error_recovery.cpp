// The program-wide trap and every recovery screen it draws. It decides by
// the charge: the data check, the text check and the line filter have a
// recovery of their own, and every other failure gets the same
// restart-or-quit wait. Two look at the error as well: the note file check
// tells a notes file that is not there (refused, never created) from one
// that fails, and the data check a directory that is not there from a data
// file that fails.
//
// No failure is silent: where no recovery of its own says what happened,
// the screen keeps what it showed and rows 23 to 25 name the operation,
// the file and the system's reason ("Could not write NOTES2.DAT: No space
// left on device") above the restart-or-quit prompt. A data directory that
// is there but whose INDIV2.DAT cannot be opened for writing is told so,
// not reported as a path that was not found.
#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "console/grid.h"
#include "flow/flow_steps.h"
#include "flow/internal/message_fit.h"
#include "flow/repeat_file.h"
#include "flow/step_loop.h"
#include "notes/note_commit.h"

namespace quillet::flow {
namespace {

using console::kBlack;
using console::kBrightWhite;
using console::kWhite;

void show_restart_or_quit(console::Console& con) {
  con.place_cursor(12, 25);
  con.show_key_prompt({"<", "R", ">estart or <", "Q", ">uit ?"}, true);
}

// The last part of a path, DOS-style or host.
std::string_view file_name(std::string_view path) {
  const auto cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view verb(os::FileOp op) {
  switch (op) {
    case os::FileOp::length: return "measure";
    case os::FileOp::remove: return "delete";
    case os::FileOp::convert: return "read";
    default: return os::op_name(op);
  }
}

// The failure in one line: "Could not write NOTES2.DAT: No space left on
// device". REPEAT.$$$ is not the user's file and lives in the current
// folder, which the user may not have chosen: its line names the folder
// ("Could not create REPEAT.$$$ in /: Permission denied").
std::string failure_line(const Session& s, const os::FileError& e) {
  std::string line = "Could not ";
  const auto* repeat = dynamic_cast<const RepeatFileError*>(&e);
  line += repeat != nullptr && repeat->creating() ? "create" : verb(e.op());
  line += ' ';
  line += file_name(e.path());
  if (repeat != nullptr) {
    line += s.current_folder.empty() ? " in the current folder" : " in " + s.current_folder;
  }
  line += ": ";
  line += e.reason();
  return line;
}

// After a commit whose undo failed too: which individual's notes may be
// damaged (otherwise the undo left them exactly as they were).
std::string damage_line(const os::FileError& e) {
  const auto* undo_failed = dynamic_cast<const notes::CommitUndoFailed*>(&e);
  if (undo_failed == nullptr) return {};
  return "The notes of RIN # " + std::to_string(undo_failed->rin()) + " may be damaged.";
}

// Rows 23 and 24 hold the line (cut at 160 characters) or, after a failed
// undo, the line and which notes may be damaged; row 25 the prompt.
Step speak_and_wait(Session& s, const os::FileError& e) {
  auto& con = s.con;
  const std::string damage = damage_line(e);
  std::string line = console::typed_to_cp437(failure_line(s, e));
  if (!damage.empty()) {
    line = line.substr(0, console::kCols);
    line.resize(console::kCols, ' ');
    line += damage;
  }
  con.warning_tone();
  con.erase_span(23, 1, console::kCols);
  con.erase_span(24, 1, console::kCols);
  // Not erase_span: ending the bottom row would scroll the screen.
  con.place_cursor(25, 1);
  con.put_text(std::string(console::kCols, ' '));
  con.set_colours(kBrightWhite, kBlack);
  for (int row = 23; row <= 24; ++row) {
    const std::size_t from = static_cast<std::size_t>(row - 23) * console::kCols;
    if (from >= line.size()) break;
    con.place_cursor(row, 1);
    con.put_text(std::string_view(line).substr(from, console::kCols));
  }
  con.set_colours(kWhite, kBlack);
  con.place_cursor(25, 25);
  con.show_key_prompt({"<", "R", ">estart or <", "Q", ">uit ?"}, false);
  return Step::restart_or_quit;
}

// The data check failed on a directory that is there: "INDIV2.DAT in
// pafdb/ cannot be written: Permission denied" (or measured, or closed).
Step data_file_refused(Session& s, const os::FileError& e) {
  auto& con = s.con;
  const std::string_view done = e.op() == os::FileOp::length  ? "measured"
                                : e.op() == os::FileOp::close ? "closed"
                                : e.op() == os::FileOp::read  ? "read"
                                : e.op() == os::FileOp::find  ? "found"
                                                              : "written";
  const std::string subject = std::string(file_name(e.path())) + " in " + s.st.db.data_dir;
  const std::string rest = " cannot be " + std::string(done) + ": " + e.reason();
  // A long directory is shortened in its middle; the reason stays whole.
  const FittedMessage m =
      fit_message(console::typed_to_cp437(subject), console::typed_to_cp437(rest));
  con.warning_tone();
  con.erase_span(10, 1, console::kCols);
  const auto cells = static_cast<int>(m.subject.size() + m.rest.size());
  put_fitted(con, 10, std::max(1, (console::kCols - cells) / 2 + 1), m, true);
  con.put_line();
  return Step::data_reenter;
}

bool is_missing_directory(const os::FileError& e) {
  return e.op() == os::FileOp::find && e.code() == ENOENT;
}

Step path_not_found(Session& s) {
  auto& con = s.con;
  con.warning_tone();
  put_fitted(con, 10, 25,
             fit_message("Path " + console::typed_to_cp437(s.st.db.data_dir), " not found"), false);
  con.put_line();
  return Step::data_reenter;
}

Step bad_text_name(Session& s) {
  auto& con = s.con;
  con.warning_tone();
  con.place_cursor(10, 18);
  con.set_colours(kBrightWhite, kBlack);
  con.put_line("Bad Text Filename please re-enter");
  con.erase_field(s.st.text_name_field);
  con.erase_field(s.st.text_dir_field);
  return Step::text_entry;
}

Step not_ascii_text(Session& s) {
  auto& con = s.con;
  con.warning_tone();
  con.place_cursor(10, 15);
  con.set_colours(kWhite, kBlack);
  con.put_line("Your file seems to not be an ASCII text file.");
  show_restart_or_quit(con);
  return Step::restart_or_quit;
}

// Over the check's standby line; the message stands until the
// restart-or-quit wait is answered.
Step notes_file_missing(Session& s) {
  auto& con = s.con;
  con.erase_span(10, 14, 42);
  con.warning_tone();
  con.set_colours(kBrightWhite, kBlack);
  con.place_cursor(10, 14);
  con.put_line("NOTES2.DAT not found at " + s.st.db.data_dir);
  show_restart_or_quit(con);
  return Step::restart_or_quit;
}

bool is_missing_file(const os::FileError& error) {
  return error.op() == os::FileOp::open && error.code() == ENOENT;
}

}  // namespace

Step error_recovery(Session& s, const os::FileError& error, Step failed, Charge charge) {
  switch (charge) {
    case Charge::filter_line: return not_ascii_text(s);
    case Charge::check_notes_file:
      return is_missing_file(error) ? notes_file_missing(s) : speak_and_wait(s, error);
    case Charge::prescan_text_file: return speak_and_wait(s, error);
    case Charge::running_step: break;
  }
  switch (failed) {
    case Step::data_check:
      return is_missing_directory(error) ? path_not_found(s) : data_file_refused(s, error);
    case Step::text_check: return bad_text_name(s);
    default: return speak_and_wait(s, error);
  }
}

Step restart_or_quit(Session& s) {
  const int choice = s.con.choose_key("RrQq", s.st.last_key);
  return choice <= 2 ? Step::reset_all : Step::finish_run_closing;
}

}  // namespace quillet::flow

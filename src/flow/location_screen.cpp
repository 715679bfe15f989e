// The location screen: the directory of the PAF data files and the
// directory and name of the text file, each checked before the user is
// asked to confirm. Only the locations that are empty are asked, so a
// repeat choice that keeps the data base or the text file skips its part:
//
//   indiv_path  text_path   asked and done
//   empty       empty       data entry and check, text entry and check,
//                           confirmation, pre-scan, target choice
//   kept        empty       text entry and check, confirmation, pre-scan,
//                           target choice
//   empty       kept        data entry and check, then target choice
//   kept        kept        target choice at once
//
// A location that cannot be looked up or opened at all throws; the trap
// shows its own message and comes back to the re-entry of that location.
#include <algorithm>

#include "console/cp437.h"
#include "console/grid.h"
#include "flow/flow_steps.h"
#include "flow/internal/locations.h"
#include "flow/internal/message_fit.h"
#include "notes/database.h"

namespace quillet::flow {
namespace {

using console::kBlack;
using console::kBrightWhite;
using console::kWhite;

// Writes a completed value into a field in bright white, as much of it as
// fits before the end of the row, so a long entry never spills onto the
// rows below. `typed` is a location as typed, shown in code page 437.
void show_in_field(console::Console& con, console::EntryField field, std::string_view typed) {
  const std::string text = console::typed_to_cp437(typed);
  const auto room = static_cast<std::size_t>(std::max(0, console::kCols - field.col + 1));
  con.place_cursor(field.row, field.col);
  con.set_colours(kBrightWhite, kBlack);
  con.put_text(std::string_view(text).substr(0, std::min(room, text.size())));
}

void show_reenter_or_quit(console::Console& con) {
  con.place_cursor(12, 26);
  con.show_key_prompt({"<", "R", ">e-enter or <", "Q", ">uit ?"}, true);
}

bool is_reenter(int choice) { return choice <= 2; }  // "RrQq": 1-2 R, 3-4 Q

}  // namespace

Step location_screen(Session& s) {
  auto& con = s.con;
  auto& st = s.st;
  con.set_colours(kWhite, kBlack);
  if (st.db.indiv.empty()) {
    con.place_cursor(3, 14);
    con.put_text("Drive:\\path\\ of PAF Data Files : ");
    st.data_dir_field = con.record_field();
  }
  if (st.text_path.empty()) {
    con.place_cursor(5, 14);
    con.put_text("Drive\\Path\\ of input Text File : ");
    st.text_dir_field = con.record_field();
    con.place_cursor(7, 14);
    con.put_text("Name.ext of input Text File    : ");
    st.text_name_field = con.record_field();
  }
  return st.db.indiv.empty() ? Step::data_entry : Step::text_stage;
}

Step data_entry(Session& s) {
  auto& st = s.st;
  const std::string typed = s.con.read_path_field(st.data_dir_field);
  // The folder and its four files' paths, together.
  st.db = notes::Database::in(complete_dir(typed));
  if (st.db.data_dir.empty()) {
    show_in_field(s.con, st.data_dir_field, "default");
  } else if (st.db.data_dir != typed) {
    show_in_field(s.con, st.data_dir_field, st.db.data_dir);
  }
  return Step::data_check;
}

Step data_check(Session& s) {
  s.files.close_all();
  if (check_file(s.fs, s.st.db.indiv, os::OpenMode::read_write) == FileCheck::present) {
    show_cut_short_notice(s);
    return Step::text_stage;
  }

  auto& con = s.con;
  con.warning_tone();
  con.place_cursor(10, 22);
  con.set_colours(kBrightWhite, kBlack);
  con.put_line("PAF DATA not found at " + console::typed_to_cp437(s.st.db.data_dir));
  return Step::data_reenter;
}

Step data_reenter(Session& s) {
  auto& con = s.con;
  show_reenter_or_quit(con);
  if (!is_reenter(con.choose_key("RrQq", s.st.last_key))) return Step::finish_run;
  // The whole row: the message of a file that cannot be written is wider
  // than the path message.
  con.erase_span(10, 1, console::kCols);
  con.erase_span(12, 26, 30);
  con.erase_field(s.st.data_dir_field);
  return Step::data_entry;
}

Step text_stage(Session& s) {
  return s.st.text_path.empty() ? Step::text_entry : Step::target_choice;
}

Step text_entry(Session& s) {
  auto& con = s.con;
  auto& st = s.st;
  con.set_colours(kBrightWhite, kBlack);
  st.text_dir = con.read_path_field(st.text_dir_field);
  if (st.text_dir.empty()) show_in_field(con, st.text_dir_field, "default");
  st.text_dir = complete_dir(st.text_dir);
  if (!st.text_dir.empty()) show_in_field(con, st.text_dir_field, st.text_dir);
  st.text_name = con.read_path_field(st.text_name_field);
  return st.text_name.empty() ? Step::empty_name : Step::text_check;
}

Step empty_name(Session& s) {
  auto& con = s.con;
  con.place_cursor(10, 22);
  con.set_colours(kBrightWhite, kBlack);
  con.put_line("You MUST enter a filename !");
  con.set_colours(kWhite, kBlack);
  con.place_cursor(12, 24);
  con.show_key_prompt({"<", "R", ">e-enter or <", "Q", ">uit "}, true);
  if (!is_reenter(con.choose_key("RrQq", s.st.last_key))) return Step::finish_run_closing;
  con.erase_span(10, 18, 40);
  con.erase_span(12, 18, 40);
  con.erase_field(s.st.text_dir_field);
  return Step::text_entry;
}

Step text_check(Session& s) {
  auto& st = s.st;
  st.text_path = st.text_dir + st.text_name;
  const TextProblem problem = text_problem(s.fs, st.text_path);
  if (problem.none()) return Step::confirm_locations;

  auto& con = s.con;
  con.warning_tone();
  con.erase_span(10, 1, console::kCols);
  if (problem.folder_missing) {
    // As for a data directory that is not there.
    put_fitted(con, 10, 25,
               fit_message("Path " + console::typed_to_cp437(st.text_dir), " not found"), false);
  } else {
    // The name and what is wrong with it, moved left as far as a long
    // message needs; a long name is shortened, never the reason.
    put_fitted(con, 10, 22,
               fit_message(console::typed_to_cp437(st.text_path), " " + problem.reason), true);
  }
  show_reenter_or_quit(con);
  if (!is_reenter(con.choose_key("RrQq", st.last_key))) return Step::finish_run;
  con.erase_span(10, 1, console::kCols);
  con.erase_span(11, 1, console::kCols);
  con.erase_span(12, 26, 30);
  con.erase_field(st.text_dir_field);
  con.erase_field(st.text_name_field);
  return Step::text_entry;
}

Step confirm_locations(Session& s) {
  auto& con = s.con;
  con.place_cursor(10, 17);
  con.show_key_prompt({"Is the above data correct ? [", "Y", "/N] "}, true);
  int choice = 0;
  while (choice == 0) {
    console::Key& key = s.st.last_key;
    con.wait_any_key(key);
    if (key == "\r" || key == "\n") key = "Y";  // Enter alone means yes
    if (key.size() != 1) continue;
    const auto pos = std::string_view("YyNn").find(key[0]);
    if (pos != std::string_view::npos) choice = static_cast<int>(pos) + 1;
  }
  if (choice > 2) return Step::start_over;

  {
    // A text file that cannot be read here gets the trap's plain
    // restart-or-quit wait, not the bad-filename recovery of the check.
    FailingStep prescan(s, Charge::prescan_text_file);
    if (!prescan_text_file(s)) return Step::terminated_screen;
  }
  return Step::target_choice;
}

}  // namespace quillet::flow

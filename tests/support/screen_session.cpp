/*
 * Drives the program's steps from scripted keys and reads the resulting screen back for tests.
 * Typed keys queue in the terminal, run() lets the flow consume them, and the grid readers then
 * inspect what the console drew. All of these work on the same session, so its state carries over
 * from one run() to the next. The printers turn enum values into readable text for failure
 * messages.
 */
#include "support/screen_session.h"

#include <filesystem>

#include "flow/step_loop.h"

namespace quillet::state {

void PrintTo(Step step, std::ostream* os) {
  const char* name = nullptr;
  switch (step) {
    case Step::end: name = "end"; break;
    case Step::banner: name = "banner"; break;
    case Step::start_over: name = "start_over"; break;
    case Step::reset_all: name = "reset_all"; break;
    case Step::location_screen: name = "location_screen"; break;
    case Step::data_entry: name = "data_entry"; break;
    case Step::data_check: name = "data_check"; break;
    case Step::data_reenter: name = "data_reenter"; break;
    case Step::text_stage: name = "text_stage"; break;
    case Step::text_entry: name = "text_entry"; break;
    case Step::empty_name: name = "empty_name"; break;
    case Step::text_check: name = "text_check"; break;
    case Step::confirm_locations: name = "confirm_locations"; break;
    case Step::target_choice: name = "target_choice"; break;
    case Step::confirm_all: name = "confirm_all"; break;
    case Step::enter_rin_list: name = "enter_rin_list"; break;
    case Step::lookup_individual: name = "lookup_individual"; break;
    case Step::append_notes: name = "append_notes"; break;
    case Step::finish_run: name = "finish_run"; break;
    case Step::finish_run_closing: name = "finish_run_closing"; break;
    case Step::terminated_screen: name = "terminated_screen"; break;
    case Step::repeat_menu: name = "repeat_menu"; break;
    case Step::carry_over: name = "carry_over"; break;
    case Step::restart_or_quit: name = "restart_or_quit"; break;
    default:  // a step added since: its number
      *os << "Step(" << static_cast<int>(step) << ")";
      return;
  }
  *os << "Step::" << name;
}

// Each case returns, so the last line is reached just by a value without a name, which is printed
// as its number.
void PrintTo(Charge charge, std::ostream* os) {
  switch (charge) {
    case Charge::running_step: *os << "Charge::running_step"; return;
    case Charge::filter_line: *os << "Charge::filter_line"; return;
    case Charge::check_notes_file: *os << "Charge::check_notes_file"; return;
    case Charge::prescan_text_file: *os << "Charge::prescan_text_file"; return;
  }
  *os << "Charge(" << static_cast<int>(charge) << ")";
}

}  // namespace quillet::state

namespace quillet::testing {

std::string_view to_string(Stop stop) {
  switch (stop) {
    case Stop::ended: return "ended";
    case Stop::waiting_for_key: return "waiting for a key";
  }
  return "?";
}

// Members are built in the order of their declaration, so the directory exists before the file
// system takes its path. Destruction runs in reverse, and the directory goes last.
ScreenSession::ScreenSession()
    : posix(os::make_posix_file_system(dir.str())), fs(*posix), session(con, fs) {}

void ScreenSession::enter(std::string_view line) {
  term.type(line);
  term.type("\r");
}

Stop ScreenSession::run(state::Step first, state::Step until) {
  try {
    flow::run_steps(session, first, until);
    return Stop::ended;
  } catch (const console::ScriptExhausted&) {
    return Stop::waiting_for_key;
  }
}

// Stops at the last column instead of wrapping: ten cells asked for from kCols - 2 give three
// characters.
std::string ScreenSession::text_at(int r, int c, int count) const {
  std::string s;
  for (int i = 0; i < count && c + i <= console::kCols; ++i) {
    s.push_back(static_cast<char>(con.grid().at(r, c + i).byte));
  }
  return s;
}

// Cells beyond the last column are not looked at, and a count of 0 gives true.
bool ScreenSession::all_colour(int r, int c, int count, std::uint8_t want) const {
  for (int i = 0; i < count && c + i <= console::kCols; ++i) {
    if (con.grid().at(r, c + i).colour != want) return false;
  }
  return true;
}

void ScreenSession::write(const std::string& name, std::string_view bytes) const {
  const std::filesystem::path p = dir.path() / name;
  // Lets `name` contain subdirectories that do not exist yet.
  std::filesystem::create_directories(p.parent_path());
  write_file(p.string(), bytes);
}

}  // namespace quillet::testing

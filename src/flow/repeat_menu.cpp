// The repeat menu: which of the data base and the text file the next run
// keeps. An emptied location is asked again by the location screen.
#include "flow/flow_steps.h"

namespace quillet::flow {
namespace {

constexpr const char* kChoices[] = {
    "> Same Data Base, Same Text File ? ",
    "> Same Data Base, New Text File ? ",
    "> New Data Base, Same Text File ? ",
    "> New Data Base, New Text File ? ",
};

}  // namespace

Step repeat_menu(Session& s) {
  auto& con = s.con;
  con.clear_screen();
  con.put_line();
  char digit = '1';
  for (const char* line : kChoices) {
    con.tab_to(15);
    con.show_key_prompt({"", std::string_view(&digit, 1), line}, true);
    ++digit;
  }
  con.put_line();
  con.tab_to(15);
  con.put_line("Select choice by number ");

  auto& st = s.st;
  st.repeat_choice = static_cast<state::RepeatChoice>(con.choose_key("1234", st.last_key));
  if (state::new_text(st.repeat_choice)) st.text_path.clear();
  if (state::new_database(st.repeat_choice)) st.db.indiv.clear();
  st.target = notes::Target::none;
  return Step::carry_over;
}

}  // namespace quillet::flow

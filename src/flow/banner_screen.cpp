// The program's first screen: who made it and the warning to keep a
// backup. Nothing here touches a file, so it runs before the trap is armed.
#include "console/grid.h"
#include "flow/flow_steps.h"

namespace quillet::flow {
namespace {

// Rows 8 to 20: the notice, blank rows between its paragraphs.
constexpr const char* kNotice[] = {
    "This program will add data from any ASCII Text file to",
    "your internal PAF notes.  It will not edit but can only",
    "extend or add to your existing notes.",
    nullptr,
    "NOTE that you _ARE WRITING_ to your PAF data with this",
    "program so be sure to HAVE A GOOD CURRENT BACKUP before",
    "proceeding.",
    nullptr,
    "Do not use this program to enter notes if KNOTSCAN.EXE ",
    "indicates an existing problem with your notes.",
    nullptr,
    "The author assumes no liability for files damaged by the",
    "use of this program.",
};

}  // namespace

Step banner_screen(Session& s) {
  auto& con = s.con;
  con.clear_screen();
  con.set_colours(console::kWhite, console::kBlack);
  con.tab_to(29);
  con.put_line("QUILLET.EXE");
  con.tab_to(21);
  // The release letter and date are the banner's own; the version is the
  // program's (project(VERSION) in CMakeLists.txt), as --version shows it.
  con.put_line("Version " QUILLET_VERSION "A, 4 Feb 1996");
  con.tab_to(20);
  con.put_line("A VELLUMAR Importing Utility");

  con.place_cursor(8, 10);
  for (const char* line : kNotice) {
    if (line == nullptr) {
      con.put_line();
      continue;
    }
    con.tab_to(10);
    con.put_line(line);
  }
  con.put_line();
  con.put_line();
  con.tab_to(15);
  con.show_key_prompt({"Press <", "C", ">ontinue, any other key aborts."}, true);

  const console::Key key = con.wait_any_key(s.st.last_key);
  return key == "C" || key == "c" ? Step::start_over : Step::terminated_screen;
}

}  // namespace quillet::flow

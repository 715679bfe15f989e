// The warnings about the text file that come before any individual is
// chosen: a file of 20000 bytes or more may bring an individual's notes to
// the engine's line limit, and a line of more than 80 characters among the first
// ten will not show well in PAF's note display. Each warning lets the user
// go on or quit; nothing but the text file is read, and nothing is kept.
//
// It reads the text as the run will (notes/read_text.h), and the file is
// closed before any warning is shown.
#include <cstdint>

#include "console/grid.h"
#include "flow/flow_steps.h"
#include "text/read_text.h"
#include "text/text_warnings.h"

namespace quillet::flow {
namespace {

using console::kBlack;
using console::kBrightWhite;
using console::kWhite;

bool is_proceed(const console::Key& key) { return key == "P" || key == "p"; }

void put_coloured(console::Console& con, std::string_view text, int fg) {
  con.set_colours(fg, kBlack);
  con.put_text(text);
}

// The size warning on a cleared screen; true when the user goes on, with
// the warning erased and the standby text in its place.
bool size_warning_screen(Session& s, std::uint64_t length) {
  auto& con = s.con;
  con.clear_screen();
  con.place_cursor(9, 30);
  put_coloured(con, "*** WARNING ***", kBrightWhite);

  con.place_cursor(11, 12);
  put_coloured(con, "The file you are importing is ", kWhite);
  con.set_colours(kBrightWhite, kBlack);
  con.put_number(static_cast<double>(length));
  put_coloured(con, " bytes long.", kWhite);

  con.place_cursor(12, 12);
  con.put_text("If the lines in the text you are adding (the lines");
  con.place_cursor(13, 12);
  con.put_text("already in an individual's note pad do not count) are");

  con.place_cursor(14, 12);
  put_coloured(con, "more than ", kWhite);
  put_coloured(con, "704 ", kBrightWhite);
  put_coloured(con, "then input will terminate with ", kWhite);

  con.place_cursor(15, 12);
  put_coloured(con, "the input of line number ", kWhite);
  put_coloured(con, "704", kBrightWhite);
  put_coloured(con, ".", kWhite);

  con.place_cursor(18, 20);
  con.show_key_prompt({"Do you want to <", "P", ">roceed or <", "Q", ">uit ?"}, false);

  if (!is_proceed(con.wait_any_key(s.st.last_key))) return false;
  for (int row = 8; row <= 18; ++row) con.erase_span(row, 10, 60);
  con.place_cursor(12, 27);
  put_coloured(con, "**  STANDBY  **", kBrightWhite);
  con.set_colours(kWhite, kBlack);
  return true;
}

// The long-line note, drawn over whatever the screen shows; true when the
// user goes on, with the note erased.
bool long_line_note(Session& s) {
  auto& con = s.con;
  con.warning_tone();
  con.warning_tone();
  con.erase_span(10, 15, 40);

  con.place_cursor(10, 29);
  put_coloured(con, "***  NOTE  ***", kBrightWhite);
  con.set_colours(kWhite, kBlack);
  con.place_cursor(12, 15);
  con.put_text("Your lines are more than 80 characters long !");
  con.place_cursor(13, 14);
  con.put_text("Proper display formatting in PAF may not occur !");
  con.place_cursor(15, 18);
  con.show_key_prompt({"Do you want to <", "P", ">roceed or <", "Q", ">uit "}, false);

  if (!is_proceed(con.wait_any_key(s.st.last_key))) return false;
  for (int row : {10, 12, 13, 15}) con.erase_span(row, 10, 55);
  return true;
}

}  // namespace

bool prescan_text_file(Session& s) {
  // The location screen's check has refused what is no text; a file
  // changed since is refused here, before any warning.
  paf::FoundNames found;
  const text::TextWarnings w = text::text_warnings(
      text::read_text_file(s.fs, found, s.st.text_path, text::TextEncoding::automatic));
  const bool quit =
      (w.large && !size_warning_screen(s, w.length)) || (w.long_lines && !long_line_note(s));
  if (quit) {
    s.files.close_all();
    return false;
  }
  return true;
}

}  // namespace quillet::flow

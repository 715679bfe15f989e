// The RIN list entry of a group run: an instruction, one typed line, the
// list as it will be processed, and a yes / re-enter / quit answer. Entries
// that are no RIN of this database are dropped before the list is shown,
// since the engine writes to whatever record a RIN names, and a RIN typed
// twice is taken once; the user sees exactly what the run will visit, and
// below the prompt what was left out and why. An empty list cannot be
// started.
#include <string>
#include <vector>

#include "console/cp437.h"
#include "paf/individual_file.h"
#include "select/rin_list.h"
#include "select/select_steps.h"

namespace quillet::select {
namespace {

static_assert(kScreenListCapacity == state::kRinListCapacity,
              "the list the screen parses fills rin_list");

constexpr int kListRow = 8;
constexpr int kLastListRow = 17;  // the question stands on row 18
constexpr int kListCells = (kLastListRow - kListRow + 1) * console::kCols;

// Cells that Console::put_number takes for a RIN, plus the blank after it.
int cells_of(notes::Rin rin) { return static_cast<int>(std::to_string(rin).size()) + 3; }

// The list from row 8 on, run on from row to row. A list too long for rows
// 8 to 17 shows its head and then the count, so that the question and the
// prompt below it are never overwritten.
void show_list(console::Console& con, const std::vector<notes::Rin>& rins) {
  int total = 0;
  for (notes::Rin rin : rins) total += cells_of(rin);

  std::string tail;
  int room = kListCells;
  if (total > kListCells) {
    tail = "... " + std::to_string(rins.size()) + " RINs in all";
    room -= static_cast<int>(tail.size());
  }
  int used = 0;
  for (notes::Rin rin : rins) {
    used += cells_of(rin);
    if (used > room) break;
    con.put_number(rin);
    con.put_text(" ");
  }
  con.put_text(tail);
}

// A note of what the list left out, cut to its row with " ..." where it
// runs past column 80.
std::string fitted(std::string text) {
  if (text.size() <= static_cast<std::size_t>(console::kCols)) return text;
  text.resize(console::kCols - 4);
  return text + " ...";
}

template <typename Values, typename Text>
std::string listed(const std::string& head, const Values& values, Text text) {
  std::string line = head;
  for (const auto& v : values) line += " " + text(v);
  return fitted(line);
}

// Rows 22 to 24: whatever of the typed line the run will not visit, so
// that no entry is dropped without a word.
void show_left_out(console::Console& con, const std::vector<double>& entries,
                   const std::string& past_capacity, double individuals) {
  const LeftOut out = left_out(entries, individuals);
  std::vector<std::string> notes;
  if (!past_capacity.empty()) {
    notes.push_back(fitted("Only the first 200 entries are taken; left out: " + past_capacity));
  }
  if (!out.not_rins.empty()) {
    notes.push_back(listed("Left out, not a RIN of this data base:", out.not_rins, entry_text));
  }
  if (!out.repeats.empty()) {
    notes.push_back(listed("Taken once, typed more than once:", out.repeats,
                           [](notes::Rin rin) { return std::to_string(rin); }));
  }
  int row = 22;
  for (const std::string& note : notes) {
    con.place_cursor(row++, 1);
    con.put_line(note);
  }
}

}  // namespace

Step enter_rin_list(Session& s) {
  auto& con = s.con;
  auto& st = s.st;
  con.clear_screen();
  con.set_colours(console::kWhite, console::kBlack);
  con.put_line("Enter up to 200 RIN numbers separated by commas.");
  con.put_line("You can enter RIN strings separated by a hyphen.");
  con.put_line("Examples:  2,4,6,12-20,40-54,60,65");
  const std::string typed = con.read_line();

  std::string past_capacity;
  const std::vector<double> entries = parse_rin_list(typed, kScreenListCapacity, &past_capacity);
  const double individuals = paf::whole_individuals(s.fs, s.st.db.indiv);
  const std::vector<notes::Rin> rins = runnable_rins(entries, individuals);
  st.rin_list.fill(0);
  for (std::size_t i = 0; i < rins.size(); ++i) st.rin_list[i] = rins[i];

  con.set_colours(console::kWhite, console::kBlack);
  con.place_cursor(6, 18);
  con.put_line("You have just requested to add " + console::typed_to_cp437(st.text_name));
  con.place_cursor(7, 18);
  con.put_line("to RINs: ");
  show_list(con, rins);
  show_left_out(con, entries, past_capacity, individuals);

  if (rins.empty()) {
    con.place_cursor(18, 18);
    con.put_line("No valid RINs were entered.");
    con.place_cursor(20, 18);
    con.show_key_prompt({"<", "R", ">e-enter or <", "Q", ">uit ?"}, true);
    const std::string key = console::upper_cased(con.wait_any_key(st.last_key));
    con.clear_screen();
    if (key == "R") return Step::reset_all;
    st.last_key = "Q";
    return Step::finish_run;
  }

  con.place_cursor(18, 18);
  con.put_line("Are you sure this is what you want to do ? ");
  con.place_cursor(20, 18);
  con.show_key_prompt({"<", "Y", ">es, <", "R", ">e-enter, or <", "Q", ">uit "}, true);
  const std::string key = console::upper_cased(con.wait_any_key(st.last_key));
  con.clear_screen();
  if (key == "Y") {
    st.current_rin = rins.front();
    st.group_stop_rin = rins.back();
    st.group_next = 2;
    return Step::append_notes;
  }
  if (key == "R") return Step::reset_all;
  st.last_key = "Q";
  return Step::finish_run;
}

}  // namespace quillet::select

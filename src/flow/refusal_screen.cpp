#include "flow/internal/refusal_screen.h"

#include <string>

#include "console/cp437.h"
#include "console/grid.h"

namespace quillet::flow {
namespace {

constexpr int kMessageRow = 10;
constexpr int kMessageCol = 3;
constexpr std::size_t kMessageWidth = 76;

}  // namespace

void show_refusal(state::Session& s, std::string_view typed) {
  auto& con = s.con;
  // A directory typed in UTF-8 is shown in the screen's code page.
  const std::string shown = console::typed_to_cp437(typed);
  std::string_view message = shown;
  for (int row = kMessageRow; row <= 15; ++row) con.erase_span(row, 1, console::kCols);
  con.warning_tone();
  con.set_colours(console::kBrightWhite, console::kBlack);
  int row = kMessageRow;
  while (!message.empty()) {
    std::size_t take = message.size();
    if (take > kMessageWidth) {
      // After a "; " where there is one, so that "nothing was added."
      // stands whole; else at the last blank.
      const std::size_t clause = message.rfind("; ", kMessageWidth - 1);
      take = clause != std::string_view::npos ? clause + 1 : message.rfind(' ', kMessageWidth);
      if (take == std::string_view::npos || take == 0) take = kMessageWidth;
    }
    con.place_cursor(row++, kMessageCol);
    con.put_line(message.substr(0, take));
    message.remove_prefix(take);
    while (!message.empty() && message.front() == ' ') message.remove_prefix(1);
  }
  con.set_colours(console::kWhite, console::kBlack);
  con.place_cursor(row + 1, 25);
  con.show_key_prompt({"<", "R", ">estart or <", "Q", ">uit ?"}, true);
}

}  // namespace quillet::flow

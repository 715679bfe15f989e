// The rows that say what a run did (run_summary.h).
#include "flow/internal/run_summary.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "console/grid.h"

namespace quillet::flow {
namespace {

constexpr int kColumn = 11;
constexpr std::size_t kRoom = console::kCols - kColumn + 1;

std::string individuals(std::uint64_t n) {
  return std::to_string(n) + (n == 1 ? " individual" : " individuals");
}

// "Left unchanged: 3 individuals, RIN # 5, 9, 12": RINs while the row
// has room for them and for the count of those that do not fit.
std::string unchanged_row(const std::vector<notes::Rin>& rins) {
  std::string row = "Left unchanged: " + individuals(rins.size()) + ", RIN #";
  for (std::size_t i = 0; i < rins.size(); ++i) {
    const std::string rin = (i == 0 ? " " : ", ") + std::to_string(rins[i]);
    const std::size_t left = rins.size() - i - 1;
    const std::string more = left == 0 ? "" : " and " + std::to_string(left) + " more";
    const std::string rest = " and " + std::to_string(rins.size() - i) + " more";
    if (row.size() + rin.size() + more.size() > kRoom) return row + rest;
    row += rin;
  }
  return row;
}

// `text` in rows of at most `room` characters, each broken after the last
// blank that fits (a word longer than a row is cut).
std::vector<std::string> broken_rows(std::string_view text, std::size_t room) {
  std::vector<std::string> rows;
  while (!text.empty()) {
    std::size_t cut = text.size() <= room ? text.size() : text.rfind(' ', room);
    if (cut == std::string_view::npos || cut == 0) cut = std::min(room, text.size());
    rows.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return rows;
}

}  // namespace

std::vector<std::string> run_summary_rows(const state::RunTally& tally) {
  if (!tally.attempted) return {};
  std::vector<std::string> rows = {"Notes extended: " + individuals(tally.extended) +
                                   " received the text"};
  if (!tally.unchanged.empty()) rows.push_back(unchanged_row(tally.unchanged));
  return rows;
}

void show_run_summary(console::Console& con, const state::RunTally& tally, int first_row) {
  con.set_colours(console::kWhite, console::kBlack);
  int row = first_row;
  for (const std::string& text : run_summary_rows(tally)) {
    con.place_cursor(row++, kColumn);
    con.put_text(text);
  }
  show_end_failure(con, tally, row + 1);
}

int show_end_failure(console::Console& con, const state::RunTally& tally, int first_row) {
  if (tally.end_failure.empty()) return first_row;
  int row = first_row;
  con.set_colours(console::kBrightWhite, console::kBlack);
  for (const std::string& text : broken_rows(console::typed_to_cp437(tally.end_failure), kRoom)) {
    if (row > console::kRows) break;
    con.place_cursor(row++, kColumn);
    con.put_text(text);
  }
  con.set_colours(console::kWhite, console::kBlack);
  return row;
}

}  // namespace quillet::flow

// The rows that say what a run did (run_summary.h).
#include "flow/run_summary.h"

#include <cstdint>
#include <string>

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
}

}  // namespace quillet::flow

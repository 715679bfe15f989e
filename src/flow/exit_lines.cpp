// The lines left below the last screen (exit_lines.h).
#include "flow/exit_lines.h"

#include <vector>

#include "flow/run_summary.h"
#include "paf/printable.h"

namespace quillet::flow {
namespace {

// A run's rows: the summary as the screen shows it, then its backup.
std::vector<std::string> rows_of(const state::RunTally& tally) {
  std::vector<std::string> rows = run_summary_rows(tally);
  if (!tally.backup_folder.empty()) {
    rows.push_back("Backup of the files before the run: " + paf::printable(tally.backup_folder));
  }
  return rows;
}

}  // namespace

std::string exit_lines(const state::Session& s) {
  std::vector<const state::RunTally*> runs;
  for (const state::RunTally& t : s.earlier_runs) {
    if (t.attempted) runs.push_back(&t);
  }
  if (s.tally.attempted) runs.push_back(&s.tally);
  std::string lines;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::string prefix = runs.size() > 1 ? "Run " + std::to_string(i + 1) + ": " : "";
    for (const std::string& row : rows_of(*runs[i])) lines += prefix + row + "\n";
  }
  return lines + s.tally.resume;
}

void keep_exit_lines(state::Session& s) { s.con.set_exit_note(exit_lines(s)); }

std::uint64_t extended_since_start(const state::Session& s) {
  std::uint64_t n = s.tally.extended;
  for (const state::RunTally& t : s.earlier_runs) n += t.extended;
  return n;
}

}  // namespace quillet::flow

// The lines left below the last screen (exit_lines.h).
#include "flow/internal/exit_lines.h"

#include <algorithm>
#include <vector>

#include "console/terminal.h"
#include "flow/internal/run_summary.h"
#include "unicode/printable.h"

namespace quillet::flow {
namespace {

// A run's rows: the summary as the screen shows it, then its backup and
// what could not be recorded at its end.
std::vector<std::string> rows_of(const state::RunTally& tally) {
  std::vector<std::string> rows = run_summary_rows(tally);
  if (!tally.backup_folder.empty()) {
    rows.push_back("Backup of the files before the run: " +
                   unicode::printable(tally.backup_folder));
  }
  if (!tally.end_failure.empty()) rows.push_back(unicode::printable(tally.end_failure));
  return rows;
}

}  // namespace

std::string exit_lines(const state::Session& s) {
  std::vector<const state::RunTally*> runs;
  for (const state::RunTally& t : s.earlier_runs) {
    if (t.attempted) runs.push_back(&t);
  }
  if (s.tally.attempted) runs.push_back(&s.tally);
  // The terminal keeps a note of bounded size: the resume lines whole, and
  // the latest runs that fit beside them, a line saying how many earlier
  // ones were left out.
  const std::size_t room =
      console::kExitNoteMax - std::min(console::kExitNoteMax, s.tally.resume.size() + 80);
  std::string lines;
  std::size_t shown = runs.size();
  for (; shown > 0; --shown) {
    const std::size_t i = shown - 1;
    const std::string prefix = runs.size() > 1 ? "Run " + std::to_string(i + 1) + ": " : "";
    std::string run;
    for (const std::string& row : rows_of(*runs[i])) run += prefix + row + "\n";
    if (lines.size() + run.size() > room) break;
    lines.insert(0, run);
  }
  if (shown == 1) lines.insert(0, "Run 1 is not shown.\n");
  if (shown > 1) lines.insert(0, "Runs 1 to " + std::to_string(shown) + " are not shown.\n");
  return lines + s.tally.resume;
}

void keep_exit_lines(state::Session& s) { s.con.set_exit_note(exit_lines(s)); }

std::uint64_t extended_since_start(const state::Session& s) {
  std::uint64_t n = s.tally.extended;
  for (const state::RunTally& t : s.earlier_runs) n += t.extended;
  return n;
}

}  // namespace quillet::flow

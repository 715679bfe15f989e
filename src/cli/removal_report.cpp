/*
 * Tells what taking out a run's lines did, or in a dry run would do: an individual left alone goes
 * to complain with the reason, the others to io.out with a line count.
 */
#include "cli/internal/removal_report.h"

#include <ostream>

#include "cli/internal/display_text.h"
#include "unicode/printable.h"

namespace quillet::cli {
namespace {

std::string lines_count(std::size_t n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); }

}  // namespace

std::string removed_run(const RunRemoval& r) {
  return "run " + unicode::printable(r.folder) + " (" + unicode::printable(r.run) + ")";
}

std::size_t tell_individuals(CommandIo& io, std::string_view word, const RunRemoval& r,
                             bool dry_run) {
  using What = RunRemoval::Individual::What;
  // Counts the reverted ones alone: of three individuals with one edited since, the result is 2.
  std::size_t reverted = 0;
  for (const RunRemoval::Individual& i : r.individuals) {
    const std::string rin = "RIN " + std::to_string(i.rin);
    if (i.what != What::reverted) {
      complain(io, word, rin + " left unchanged: " + std::string(left_unchanged_reason(i.what)));
      continue;
    }
    ++reverted;
    io.out << rin << ": " << (dry_run ? "would take out " : "took out ") << lines_count(i.lines)
           << (dry_run ? ":" : ".") << "\n";
    // A real run ends at the count; a dry run goes on to list the lines themselves.
    if (!dry_run) continue;
    // Read from the notes: printed with their control characters escaped.
    for (const std::string& l : i.removed) io.out << "  | " << unicode::printable(l) << "\n";
  }
  return reverted;
}

}  // namespace quillet::cli

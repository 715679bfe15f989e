// Fuzzes the RIN list parser with any typed line: it gives 1 to 200
// entries, and the runnable RINs are whole numbers from 1 to the number
// of individuals, ascending, each one an entry of the list.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "select/rin_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillet::fuzz::check;
  if (size < 2) return 0;
  // The database's size from the first two bytes, the typed line after.
  const double individuals = data[0] | (data[1] << 8);
  const std::string_view line(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::vector<double> entries = quillet::select::parse_rin_list(line);
  check(!entries.empty() && entries.size() <= 200, "not 1 to 200 entries");

  const std::vector<quillet::notes::Rin> rins =
      quillet::select::runnable_rins(entries, individuals);
  check(std::is_sorted(rins.begin(), rins.end()), "runnable RINs not ascending");
  std::vector<double> left = entries;
  for (const quillet::notes::Rin r : rins) {
    check(r >= 1 && r <= individuals, "a RIN outside the database");
    const auto at = std::find(left.begin(), left.end(), static_cast<double>(r));
    check(at != left.end(), "a runnable RIN that is no entry of the list");
    left.erase(at);
  }
  for (double e : left) {
    check(!(e >= 1 && e <= individuals && e == std::trunc(e)), "a runnable entry left out");
  }
  return 0;
}

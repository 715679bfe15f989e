// Fuzzes the RIN list parser with any typed line: it gives 1 to 200
// entries, the runnable RINs are whole numbers from 1 to the number of
// individuals, ascending, each once and each an entry of the list, and
// every entry is either run or named as left out.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "select/rin_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillet::fuzz::check;
  namespace select = quillet::select;
  if (size < 2) return 0;
  // The database's size from the first two bytes, the typed line after.
  const double individuals = data[0] | (data[1] << 8);
  const std::string_view line(reinterpret_cast<const char*>(data + 2), size - 2);

  std::string past;
  const std::vector<double> entries =
      select::parse_rin_list(line, select::kScreenListCapacity, &past);
  check(!entries.empty() && entries.size() <= 200, "not 1 to 200 entries");
  check(past.empty() || entries.size() == 200, "text left out of a list short of 200");

  const std::vector<quillet::notes::Rin> rins = select::runnable_rins(entries, individuals);
  check(std::adjacent_find(rins.begin(), rins.end(), [](auto a, auto b) { return a >= b; }) ==
            rins.end(),
        "runnable RINs not strictly ascending");
  for (const quillet::notes::Rin r : rins) {
    check(r >= 1 && r <= individuals, "a RIN outside the database");
    check(std::find(entries.begin(), entries.end(), static_cast<double>(r)) != entries.end(),
          "a runnable RIN that is no entry of the list");
  }
  const select::LeftOut out = select::left_out(entries, individuals);
  for (double e : entries) {
    const bool runnable = e >= 1 && e <= individuals && e == std::trunc(e);
    if (runnable) {
      check(std::binary_search(rins.begin(), rins.end(), static_cast<quillet::notes::Rin>(e)),
            "a runnable entry left out");
      const auto times = std::count(entries.begin(), entries.end(), e);
      check((times > 1) == std::binary_search(out.repeats.begin(), out.repeats.end(),
                                              static_cast<quillet::notes::Rin>(e)),
            "a repeat not named, or a RIN named as repeated that is not");
    } else {
      check(std::any_of(out.not_rins.begin(), out.not_rins.end(),
                        [&](double n) { return select::entry_text(n) == select::entry_text(e); }),
            "an entry left out without a word");
    }
  }
  return 0;
}

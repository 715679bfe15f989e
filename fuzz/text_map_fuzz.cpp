// Fuzzes the reader of quillet add's map with any file: it never fails,
// the entries come in the map's order with RINs from 1 to 65,535, none
// twice and each with a text, every problem names a line of the map, and
// a map without entries says why.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "cli/text_map.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillet::fuzz::check;
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const quillet::cli::TextMap map = quillet::cli::parse_text_map(content, "maps");
  const std::size_t lines =
      static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')) + 1;

  std::set<std::uint32_t> rins;
  std::size_t previous = 0;
  for (const quillet::cli::MapEntry& e : map.entries) {
    check(e.line > previous && e.line <= lines, "an entry out of the map's order");
    previous = e.line;
    check(e.rin >= 1 && e.rin <= 65535, "a RIN that is no RIN");
    check(rins.insert(e.rin).second, "a RIN taken twice");
    check(!e.path.empty() && e.text_path.ends_with(e.path), "an entry without its text");
  }
  for (const quillet::cli::MapProblem& p : map.problems) {
    check(p.line <= lines && !p.text.empty(), "a problem without its line");
  }
  check(!map.entries.empty() || !map.problems.empty(), "an empty map taken without a word");
  return 0;
}

// Fuzzes what the command-line tool makes of text from outside: a name
// printed escaped holds no control character and escapes to itself again,
// a name quoted for the shell is printable too, and a --rins list gives
// RINs from 1 to 65535, each once, with the repeats among them, sorted.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "fuzz_check.h"
#include "unicode/printable.h"

namespace {

using quillet::fuzz::check;

void check_printing(std::string_view text) {
  const std::string shown = quillet::unicode::printable(text);
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    check(byte >= 0x20 && byte != 0x7F, "a control byte printed");
  }
  check(quillet::unicode::printable(shown) == shown, "escaping twice changed the text");
  const std::string quoted = quillet::unicode::shell_quoted(text);
  check(quillet::unicode::printable(quoted) == quoted, "a quoted word that is not printable");
}

void check_rin_list(std::string_view text) {
  std::string why;
  const auto list = quillet::cli::parse_rin_list_strictly(text, why);
  if (!list) {
    check(!why.empty(), "a list refused without a reason");
    return;
  }
  const std::set<std::uint32_t> once(list->rins.begin(), list->rins.end());
  check(once.size() == list->rins.size(), "a RIN given twice");
  check(!list->rins.empty() && *once.begin() >= 1 && *once.rbegin() <= 65535,
        "a RIN outside 1 to 65535");
  check(std::is_sorted(list->repeated.begin(), list->repeated.end()), "repeats not sorted");
  for (const std::uint32_t r : list->repeated) {
    check(once.count(r) == 1, "a repeat that is no RIN of the list");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_printing(text);
  // Long lists of wide ranges only cost time.
  if (size <= 64) check_rin_list(text);
  return 0;
}

// Fuzzes how a path from outside is given to a terminal: printed escaped
// it holds no control byte and escapes to itself again, and quoted for the
// shell it is printable too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "unicode/printable.h"

using quillet::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string shown = quillet::unicode::printable(text);
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    check(byte >= 0x20 && byte != 0x7F, "a control byte printed");
  }
  check(quillet::unicode::printable(shown) == shown, "escaping twice changed the text");
  const std::string quoted = quillet::unicode::shell_path(text);
  check(quillet::unicode::printable(quoted) == quoted, "a quoted path that is not printable");
  return 0;
}

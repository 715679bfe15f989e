// Fuzzes how a path from outside is given to the terminal the program
// leaves behind: printed escaped it holds no control byte and escapes to
// itself again, quoted for the shell it is printable too, and the screens'
// functions in the file layer give exactly what the command-line tool's
// give, so that both front ends print a path alike.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/printable.h"
#include "fuzz_check.h"
#include "paf/printable.h"

using quillet::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string shown = quillet::paf::printable(text);
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    check(byte >= 0x20 && byte != 0x7F, "a control byte printed");
  }
  check(quillet::paf::printable(shown) == shown, "escaping twice changed the text");
  const std::string quoted = quillet::paf::shell_path(text);
  check(quillet::paf::printable(quoted) == quoted, "a quoted path that is not printable");
  check(shown == quillet::cli::printable(text), "the two front ends escape differently");
  check(quoted == quillet::cli::shell_path(text), "the two front ends quote differently");
  return 0;
}

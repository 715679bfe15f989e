#include "paf/name_text.h"

namespace quillet::paf {
namespace {
// Code 255 is the code page's no-break space; the other codes above 127
// are its letters (André ends in 130), which belong to the name.
bool is_padding(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code < 33 || code == 255;
}
}  // namespace

std::string trim_name(std::string_view text) {
  while (!text.empty() && is_padding(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string fold_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto code = static_cast<unsigned char>(c);
    if (code > 90) c = static_cast<char>(code - 32);
  }
  return out;
}

}  // namespace quillet::paf

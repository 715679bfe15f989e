// Locations as the user types them, DOS-style, mapped onto the host: both
// '\' and '/' separate directories. Drive letters have no meaning on the
// host and are left as typed (so "C:" names a directory called "C:").
#pragma once

#include <string>
#include <string_view>

namespace quillet::paf {

inline bool is_separator(char c) { return c == '\\' || c == '/'; }

// The host path for a typed DOS-style path: every '\' becomes '/'.
inline std::string host_path(std::string_view typed) {
  std::string s(typed);
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

}  // namespace quillet::paf

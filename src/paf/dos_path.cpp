// The mapping of typed DOS-style locations onto host paths (dos_path.h).
#include "paf/dos_path.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace quillet::paf {

std::string home_directory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return {};
}

std::string host_path(std::string_view typed) {
  std::string s;
  if (!typed.empty() && typed[0] == '~' && (typed.size() == 1 || is_separator(typed[1]))) {
    if (std::string home = home_directory(); !home.empty()) {
      s = std::move(home);
      typed.remove_prefix(1);
      // "~/x" with a home of "/" is "/x", not "//x".
      if (!s.empty() && s.back() == '/' && !typed.empty()) typed.remove_prefix(1);
    }
  }
  s += typed;
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

std::string without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

}  // namespace quillet::paf

#include "backup/manifest.h"

#include <sstream>

namespace quillet::backup {
namespace {

constexpr const char* kTitle = "quillet backup";

void put_states(std::string& s, const char* key, const std::map<std::string, FileState>& states) {
  for (const auto& [name, st] : states) {
    s += std::string(key) + ": " + name + " " + std::to_string(st.size) + " " + st.sha256 + "\n";
  }
}

bool read_state(const std::string& rest, std::map<std::string, FileState>& into) {
  std::istringstream in(rest);
  std::string name;
  std::uint64_t size = 0;
  std::string sha;
  if (!(in >> name >> size >> sha) || sha.size() != 64) return false;
  into[name] = {size, sha};
  return true;
}

}  // namespace

std::string format_manifest(const Manifest& m) {
  std::string s = std::string(kTitle) + "\n";
  s += "run: " + m.run + "\n";
  s += "started: " + m.started + "\n";
  put_states(s, "before", m.before);
  put_states(s, "after", m.after);
  if (!m.finished.empty()) s += "finished: " + m.finished + "\n";
  return s;
}

std::optional<Manifest> parse_manifest(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kTitle) return std::nullopt;
  Manifest m;
  while (std::getline(in, line)) {
    const auto colon = line.find(": ");
    if (colon == std::string::npos) return std::nullopt;
    const std::string key = line.substr(0, colon);
    const std::string rest = line.substr(colon + 2);
    if (key == "run") {
      m.run = rest;
    } else if (key == "started") {
      m.started = rest;
    } else if (key == "finished") {
      m.finished = rest;
    } else if (key == "before" || key == "after") {
      if (!read_state(rest, key == "before" ? m.before : m.after)) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (m.before.empty()) return std::nullopt;
  return m;
}

}  // namespace quillet::backup

/*
 * Turns a manifest into lines of "key: value" and back, and refuses text with an unknown key, a
 * malformed state or file names other than the expected two. The after part is read from a second,
 * complete manifest, which is parsed by the same routine and merged only if it describes the same
 * run.
 */
#include "backup/manifest.h"

#include <algorithm>
#include <sstream>

namespace quillet::backup {
namespace {

void put_states(std::string& s, const char* key, const std::map<std::string, FileState>& states) {
  // The map keeps the names sorted, so equal manifests give equal text; prove_made compares
  // manifests that way.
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

// One entry for each file a run may write, named as a file in one folder.
bool names_the_two_files(const std::map<std::string, FileState>& states) {
  // Two entries that both matched INDIV2.DAT would pass the count but fail below for want of
  // NOTES2.DAT.
  if (states.size() != std::size(kBackedUpFiles)) return false;
  return std::all_of(std::begin(kBackedUpFiles), std::end(kBackedUpFiles), [&](const char* f) {
    return std::any_of(states.begin(), states.end(),
                       [&](const auto& entry) { return os::same_file_name(entry.first, f); });
  });
}

}  // namespace

std::string format_manifest(const Manifest& m) {
  std::string s = std::string(kManifestTitle) + "\n";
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
  if (!std::getline(in, line) || line != kManifestTitle) return std::nullopt;
  Manifest m;
  while (std::getline(in, line)) {
    // Only the first ": " splits the line, so a run's description may hold more of them, as that
    // of an undo does.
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
  if (!names_the_two_files(m.before)) return std::nullopt;
  // Both maps are sorted by name, so comparing them pair by pair is enough to show that they cover
  // the same files.
  if (!m.after.empty() &&
      (m.after.size() != m.before.size() ||
       !std::equal(m.after.begin(), m.after.end(), m.before.begin(),
                   [](const auto& a, const auto& b) { return a.first == b.first; }))) {
    return std::nullopt;
  }
  return m;
}

bool take_after_part(const std::string& text, Manifest& into) {
  // Written last, the end line is whole only when everything before it
  // is: a file cut short anywhere does not end in it.
  constexpr std::size_t kTimeChars = 19;  // "2026-12-23 19:40:15"
  // The search starts before the final newline, so it finds the one that ends the line before: in
  // "a\nb\n" it starts at 2, finds 1 and leaves "b\n" as the end line.
  const std::size_t last = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
  const std::string end = last == std::string::npos ? "" : text.substr(last + 1);
  // That is 10 characters of key, 19 of time and the newline, 30 in all; a time cut short fails on
  // length.
  if (!end.starts_with("finished: ") || end.size() != 10 + kTimeChars + 1 || !end.ends_with('\n')) {
    return false;
  }
  std::optional<Manifest> m = parse_manifest(text);
  if (!m || m->after.empty() || m->run != into.run || m->started != into.started ||
      m->before != into.before) {
    return false;
  }
  into.after = std::move(m->after);
  into.finished = std::move(m->finished);
  return true;
}

}  // namespace quillet::backup

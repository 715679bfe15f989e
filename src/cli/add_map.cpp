#include "cli/add_map.h"

#include <array>

#include "cli/arguments.h"
#include "cli/display_text.h"
#include "cli/run_text.h"
#include "cli/text_map.h"
#include "import/text_warnings.h"
#include "paf/file_error.h"
#include "paf/record_file.h"

namespace quillet::cli {
namespace {

std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string read_whole(paf::FileSystem& fs, const std::string& path) {
  auto file = paf::open_found(fs, path, paf::OpenMode::read_only);
  std::string content;
  std::array<std::uint8_t, 64 * 1024> chunk{};
  for (std::uint64_t at = 0;;) {
    const std::size_t n = file->read_at(at, chunk);
    if (n == 0) break;
    content.append(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    at += n;
  }
  file->close();
  return content;
}

// What is wrong with the text of `entry`, empty when nothing is; its
// warnings go to `warnings`.
std::string text_problem(paf::FileSystem& fs, const MapEntry& entry,
                         std::vector<std::string>& warnings) {
  try {
    auto file = paf::open_found(fs, entry.text_path, paf::OpenMode::read_only);
    const import::TextWarnings w = import::text_warnings(*file);
    const RunText text = w.length == 0 ? RunText{} : read_run_text(*file, false);
    file->close();
    if (w.length == 0) return entry.path + " is empty";
    if (!text.not_text.empty()) {
      return entry.path + " seems to be no text file (line " + std::to_string(text.bad_line) +
             " holds " + text.not_text + ")";
    }
    if (w.large) {
      warnings.push_back(entry.path + " is " + std::to_string(w.length) +
                         " bytes long; the notes may reach the limit of 704 lines");
    }
    if (w.long_lines) {
      warnings.push_back(entry.path +
                         " has lines of more than 80 characters; PAF may not show them well");
    }
    return {};
  } catch (const paf::FileError& e) {
    return entry.path + ": " + failure_text(e);
  }
}

}  // namespace

std::optional<MapTargets> read_map_targets(CommandIo& io, std::string_view word,
                                           const std::string& map_path, std::uint32_t count,
                                           const std::string& dir) {
  const TextMap map = parse_text_map(read_whole(io.fs, map_path), folder_of(map_path));
  bool sound = map.problems.empty();
  for (const MapProblem& p : map.problems) {
    complain(io, word,
             map_path + (p.line == 0 ? std::string() : ", line " + std::to_string(p.line)) +
                 ": " + p.text);
  }
  MapTargets targets;
  for (const MapEntry& e : map.entries) {
    const std::string at = map_path + ", line " + std::to_string(e.line) + ": ";
    std::vector<std::string> warnings;
    std::string problem;
    if (e.rin > count) {
      problem = "RIN " + std::to_string(e.rin) + " is not in " + dir + ", which holds " +
                std::to_string(count) + " individuals";
    } else {
      problem = text_problem(io.fs, e, warnings);
    }
    for (const std::string& w : warnings) complain(io, word, "warning: " + at + w);
    if (!problem.empty()) {
      complain(io, word, at + problem);
      sound = false;
    }
    targets.rins.push_back(e.rin);
    targets.texts.push_back(e.text_path);
  }
  if (!sound) {
    complain(io, word, "nothing was added");
    return std::nullopt;
  }
  return targets;
}

}  // namespace quillet::cli

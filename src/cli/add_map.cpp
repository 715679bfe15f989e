#include "cli/internal/add_map.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <map>
#include <memory>

#include "cli/arguments.h"
#include "cli/internal/display_text.h"
#include "cli/text_map.h"
#include "os/file_error.h"
#include "paf/dos_path.h"
#include "paf/record_file.h"
#include "text/character_loss.h"
#include "text/not_text_file.h"
#include "text/read_text.h"
#include "text/text_warnings.h"

namespace quillet::cli {
namespace {

std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A map names at most every RIN once; far more bytes than that can take
// are no map (a device that never ends, a wrong file), and are not read.
constexpr std::size_t kMostMapBytes = 16 * 1024 * 1024;

// The map's bytes; nothing when it holds more than kMostMapBytes.
std::optional<std::string> read_whole(os::FileSystem& fs, const std::string& path) {
  auto file = paf::open_found(fs, path, os::OpenMode::read_only);
  std::string content;
  std::array<std::uint8_t, 64 * 1024> chunk{};
  for (std::uint64_t at = 0; content.size() <= kMostMapBytes;) {
    const std::size_t n = file->read_at(at, chunk);
    if (n == 0) break;
    content.append(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    at += n;
  }
  file->close();
  if (content.size() > kMostMapBytes) return std::nullopt;
  return content;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The texts' names as the file system's find finds them (without regard
// to case, an exact match first), each folder listed once: a map of a
// thousand texts in one folder is not scanned a thousand times.
class FolderNames {
 public:
  explicit FolderNames(os::FileSystem& fs) : fs_(fs) {}

  // The host path of the file that the DOS-style `path` names; nothing
  // when there is none.
  std::optional<std::string> find(const std::string& path) {
    const std::string host = paf::host_path(path);
    const auto slash = host.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : host.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? host : host.substr(slash + 1);
    const Listing& listing = list(dir);
    const auto it = listing.find(upper(name));
    if (name.empty() || it == listing.end()) return std::nullopt;
    const std::vector<std::string>& names = it->second;
    const bool exact = std::find(names.begin(), names.end(), name) != names.end();
    return dir + (exact ? name : names.front());
  }

 private:
  using Listing = std::map<std::string, std::vector<std::string>>;  // by upper-case name, sorted

  const Listing& list(const std::string& dir) {
    const auto known = folders_.find(dir);
    if (known != folders_.end()) return known->second;
    Listing& listing = folders_[dir];
    try {
      for (std::string& n : fs_.list(dir.empty() ? "." : dir)) {
        listing[upper(n)].push_back(std::move(n));
      }
    } catch (const os::FileError& e) {
      // A folder that is not there holds no text; any other failure is told.
      if (e.code() != ENOENT && e.code() != ENOTDIR) throw;
    }
    for (auto& [key, names] : listing) std::sort(names.begin(), names.end());
    return listing;
  }

  os::FileSystem& fs_;
  std::map<std::string, Listing> folders_;
};

// The text of `entry`, opened: by the name as written when a file has it,
// else as the folder's listing finds it (FolderNames), so that a map of
// names written as they are needs no listing at all. Nothing when there is
// no such file; its host path goes to `found`. Throws FileError as open.
std::unique_ptr<os::File> open_text(os::FileSystem& fs, FolderNames& names, const MapEntry& entry,
                                    std::string& found) {
  found = paf::host_path(entry.text_path);
  try {
    return fs.open(found, os::OpenMode::read_only);
  } catch (const os::FileError& e) {
    if (e.code() != ENOENT) throw;
  }
  const std::optional<std::string> listed = names.find(entry.text_path);
  if (!listed || *listed == found) return nullptr;
  found = *listed;
  return fs.open(found, os::OpenMode::read_only);
}

// What is wrong with the text of `entry`, empty when nothing is; its
// warnings go to `warnings`, the text as read to `read`, and its host path
// (as found, or as written when there is none) to `found`.
std::string text_problem(os::FileSystem& fs, FolderNames& names, const MapEntry& entry,
                         text::TextEncoding encoding, std::vector<std::string>& warnings,
                         std::optional<text::RunText>& read, std::string& found) {
  try {
    const std::unique_ptr<os::File> file = open_text(fs, names, entry, found);
    if (!file) return entry.path + " is not there";
    // Read as the run's text is read (notes/read_text.h), which refuses
    // what is no text.
    read = text::read_run_text(*file, encoding);
    const text::TextWarnings w = text::text_warnings(*read);
    file->close();
    if (w.large) {
      warnings.push_back(entry.path + " is " + std::to_string(w.length) +
                         " bytes long; only its first 704 lines are added to an individual");
    }
    if (w.long_lines) {
      warnings.push_back(entry.path +
                         " has lines of more than 80 characters; PAF may not show them well");
    }
    for (const std::string& line :
         text::character_loss_lines(text::character_loss(*read), "will be")) {
      warnings.push_back(entry.path + ": " + line);
    }
    return {};
  } catch (const text::NotTextFile& e) {
    read.reset();
    return entry.path + " " + e.detail();
  } catch (const os::FileError& e) {
    read.reset();
    return entry.path + ": " + failure_text(e);
  }
}

// The problems of a map as they are found: the first kNamedMapProblems
// told with their lines, the others counted and told at the end in one.
class MapProblems {
 public:
  MapProblems(CommandIo& io, std::string_view word, const std::string& map_path)
      : io_(io), word_(word), map_path_(map_path) {}

  void tell(const std::string& text) {
    if (named_ < kNamedMapProblems) {
      complain(io_, word_, text);
      ++named_;
    } else {
      ++not_named_;
    }
  }
  void count(std::size_t more) { not_named_ += more; }
  bool any() const { return named_ > 0 || not_named_ > 0; }

  // Says how many were not named, if any.
  void finish() {
    if (not_named_ == 0) return;
    complain(io_, word_,
             map_path_ + ": " + std::to_string(not_named_) + " more " +
                 (not_named_ == 1 ? "problem" : "problems") + " after these");
  }

 private:
  CommandIo& io_;
  std::string_view word_;
  const std::string& map_path_;
  std::size_t named_ = 0;
  std::size_t not_named_ = 0;
};

}  // namespace

std::optional<MapTargets> read_map_targets(CommandIo& io, std::string_view word,
                                           const std::string& map_path, std::uint32_t count,
                                           const std::string& dir, text::TextEncoding encoding) {
  const std::optional<std::string> content = read_whole(io.fs, map_path);
  if (!content) {
    complain(io, word,
             map_path + " holds more than " + std::to_string(kMostMapBytes / (1024 * 1024)) +
                 " MiB, more than a map of every RIN; nothing was added");
    return std::nullopt;
  }
  const TextMap map = parse_text_map(*content, folder_of(map_path));
  MapProblems problems(io, word, map_path);
  // The map's own problems and its texts' are told in the order of the
  // map's lines.
  std::size_t told = 0;
  const auto tell_map_problems_before = [&](std::size_t line) {
    for (; told < map.problems.size() && map.problems[told].line < line; ++told) {
      const MapProblem& p = map.problems[told];
      problems.tell(map_path + (p.line == 0 ? std::string() : ", line " + std::to_string(p.line)) +
                    ": " + p.text);
    }
  };
  MapTargets targets;
  targets.checked = std::make_shared<run::CheckedTexts>();
  std::size_t kept_so_far = 0;
  FolderNames names(io.fs);
  for (const MapEntry& e : map.entries) {
    tell_map_problems_before(e.line);
    const std::string at = map_path + ", line " + std::to_string(e.line) + ": ";
    std::vector<std::string> warnings;
    std::string problem;
    std::optional<text::RunText> read;
    std::string found = paf::host_path(e.text_path);
    if (e.rin > count) {
      problem = "RIN " + std::to_string(e.rin) + " is not in " + dir + ", which holds " +
                std::to_string(count) + " individuals";
    } else {
      problem = text_problem(io.fs, names, e, encoding, warnings, read, found);
    }
    for (const std::string& w : warnings) complain(io, word, "warning: " + at + w);
    if (!problem.empty()) problems.tell(at + problem);
    targets.rins.push_back(e.rin);
    targets.texts.push_back(found);
    targets.written.push_back(e.path);
    // Kept while the texts kept fit; the run reads any other again, and
    // takes it only as it is now.
    targets.checked->digests.push_back(read ? run::text_digest(*read) : backup::Digest{});
    if (read && kept_so_far + run::kept_bytes(*read) <= run::kKeptTextBytes) {
      kept_so_far += run::kept_bytes(*read);
    } else {
      read.reset();
    }
    targets.checked->kept.push_back(std::move(read));
  }
  tell_map_problems_before(std::numeric_limits<std::size_t>::max());
  problems.count(map.problems_not_named);
  if (problems.any()) {
    problems.finish();
    complain(io, word, "nothing was added");
    return std::nullopt;
  }
  return targets;
}

}  // namespace quillet::cli

#include "cli/arguments.h"

#include <ostream>

#include "paf/data_files.h"

namespace quillet::cli {

bool wants_help(std::span<const std::string> args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == "-h" || a == "--help") return true;
  }
  return false;
}

std::optional<std::uint32_t> parse_rin(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (n < 1 || n > 65535) return std::nullopt;
  return n;
}

std::optional<RinRange> parse_rin_range(std::string_view text) {
  const std::size_t hyphen = text.find('-');
  if (hyphen == std::string_view::npos) {
    const auto rin = parse_rin(text);
    if (!rin) return std::nullopt;
    return RinRange{*rin, *rin};
  }
  const auto first = parse_rin(text.substr(0, hyphen));
  const auto last = parse_rin(text.substr(hyphen + 1));
  if (!first || !last || *first > *last) return std::nullopt;
  return RinRange{*first, *last};
}

DatabasePaths database_paths(const std::string& dir) {
  DatabasePaths p;
  p.data_dir = dir.empty() ? "./" : dir;
  if (p.data_dir.back() != '/') p.data_dir += '/';
  const paf::DataFilePaths files = paf::data_file_paths(p.data_dir);
  p.indiv = files.indiv;
  p.names = files.names;
  p.marriages = files.marriages;
  p.notes = files.notes;
  return p;
}

void complain(CommandIo& io, std::string_view word, std::string_view message) {
  io.err << "quillet " << word << ": " << message << '\n';
}

}  // namespace quillet::cli

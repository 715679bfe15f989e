// The layer rule, checked: the layer table of docs/architecture.md is read
// as it stands, and every #include "..." in the folders it lists must name
// a folder that the including file's row may include. A failure names the
// file, the line and the include, so the fix is plain; the table itself is
// checked too, so that no row can allow a layer above its own. A header in
// an internal/ folder of a layer is the layer's own: only the layer and
// its tests include it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = QUILLET_SOURCE_DIR;

// One row of the table. `layer` is its number, or empty for a row outside
// the program's order (test support, tools, benchmarks).
struct LayerRow {
  std::optional<int> layer;
  std::string folder;  // from the repository root: "src/flow/" or "src/main.cpp"
  std::set<std::string> may_include;

  // The name an include path starts with for this row's files ("flow" for
  // "src/flow/"); empty for a single file, which nothing includes.
  std::string name() const {
    if (folder.empty() || folder.back() != '/') return {};
    const std::string trimmed = folder.substr(0, folder.size() - 1);
    return trimmed.substr(trimmed.find_last_of('/') + 1);
  }
};

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t`");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t`");
  return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> split(std::string_view text, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find(sep, start);
    parts.push_back(trimmed(text.substr(start, end - start)));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// The cells of a markdown table line, without the outer bars.
std::vector<std::string> cells(std::string_view line) {
  const auto first = line.find('|');
  const auto last = line.rfind('|');
  if (first == std::string_view::npos || last == first) return {};
  return split(line.substr(first + 1, last - first - 1), '|');
}

using Columns = std::map<std::string, std::size_t>;

// The columns of the layer table's header, or none for any other line.
Columns header_columns(const std::vector<std::string>& c) {
  Columns column;
  if (std::find(c.begin(), c.end(), "May include") == c.end()) return column;
  for (std::size_t i = 0; i < c.size(); ++i) column[c[i]] = i;
  if (!column.contains("Layer") || !column.contains("Folder")) column.clear();
  return column;
}

LayerRow row_of(const std::vector<std::string>& c, const Columns& column) {
  LayerRow row;
  const std::string& layer = c[column.at("Layer")];
  if (!layer.empty() && std::isdigit(static_cast<unsigned char>(layer[0]))) {
    row.layer = std::stoi(layer);
  }
  row.folder = c[column.at("Folder")];
  for (const std::string& name : split(c[column.at("May include")], ',')) {
    if (!name.empty()) row.may_include.insert(name);
  }
  return row;
}

// The table whose header holds "Layer", "Folder" and "May include".
std::vector<LayerRow> parse_layer_table(const std::string& markdown) {
  std::vector<LayerRow> rows;
  std::istringstream in(markdown);
  std::string line;
  Columns column;
  while (std::getline(in, line)) {
    const std::vector<std::string> c = cells(line);
    if (column.empty()) {
      column = header_columns(c);
      continue;
    }
    if (c.empty() || c.size() < column.size()) break;  // the table ends
    if (c[0].starts_with("-")) continue;               // the rule under the header
    rows.push_back(row_of(c, column));
  }
  return rows;
}

// The row a file belongs to: the longest folder that holds it.
const LayerRow* row_for(const std::vector<LayerRow>& table, const std::string& path) {
  const LayerRow* best = nullptr;
  for (const LayerRow& row : table) {
    const bool holds = row.folder.back() == '/' ? path.starts_with(row.folder) : path == row.folder;
    if (holds && (best == nullptr || row.folder.size() > best->folder.size())) best = &row;
  }
  return best;
}

// Every include of `text` (the file at `path`) that goes against the table.
std::vector<std::string> check_file(const std::vector<LayerRow>& table, const std::string& path,
                                    const std::string& text) {
  const LayerRow* row = row_for(table, path);
  if (row == nullptr) return {path + ": in no row of the layer table"};
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<std::string> found;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::smatch m;
    if (!std::regex_search(line, m, kInclude)) continue;
    const std::string include = m[1];
    const auto slash = include.find('/');
    const std::string where =
        path + ":" + std::to_string(number) + ": #include \"" + include + "\"";
    if (slash == std::string::npos) {
      found.push_back(where + " is not written from the root of its folder");
    } else if (!row->may_include.contains(include.substr(0, slash))) {
      found.push_back(where + " goes against the layer table (" + row->folder + " may include " +
                      testing::PrintToString(row->may_include) + ")");
    } else if (const std::string layer = include.substr(0, slash);
               include.find("/internal/") != std::string::npos &&
               !path.starts_with("src/" + layer + "/") &&
               !path.starts_with("tests/" + layer + "/")) {
      found.push_back(where + " is internal to src/" + layer +
                      "/: only that layer and its tests include it");
    }
  }
  return found;
}

bool is_source(const fs::path& p) { return p.extension() == ".cpp" || p.extension() == ".h"; }

std::vector<LayerRow> the_table() {
  return parse_layer_table(read_text(kSourceDir / "docs" / "architecture.md"));
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

TEST(Layering, NoIncludeGoesAgainstTheLayerTable) {
  const std::vector<LayerRow> table = the_table();
  std::set<std::string> names;
  for (const LayerRow& row : table) names.insert(row.folder);
  for (const char* folder : {"src/console/", "src/paf/", "src/notes/", "src/state/", "src/flow/"}) {
    ASSERT_TRUE(names.contains(folder)) << "the layer table has no row for " << folder;
  }

  // Every file of src/ must be in a row; the other rows' folders are
  // scanned as well.
  std::set<fs::path> roots = {kSourceDir / "src"};
  for (const LayerRow& row : table) {
    if (row.folder.back() == '/') roots.insert(kSourceDir / row.folder);
  }
  std::vector<std::string> violations;
  int scanned = 0;
  for (const fs::path& root : roots) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file() || !is_source(entry.path())) continue;
      const std::string path = fs::relative(entry.path(), kSourceDir).generic_string();
      if (root != kSourceDir / "src" && path.starts_with("src/")) continue;  // scanned once
      ++scanned;
      for (std::string& v : check_file(table, path, read_text(entry.path()))) {
        violations.push_back(std::move(v));
      }
    }
  }
  EXPECT_GT(scanned, 50);
  EXPECT_TRUE(violations.empty()) << joined(violations);
}

TEST(Layering, NoRowOfTheTableMayIncludeALayerAboveOrBesideIt) {
  const std::vector<LayerRow> table = the_table();
  std::map<std::string, int> layer_of;
  for (const LayerRow& row : table) {
    if (row.layer && !row.name().empty()) layer_of[row.name()] = *row.layer;
  }
  for (const LayerRow& row : table) {
    if (!row.layer) continue;
    for (const std::string& name : row.may_include) {
      ASSERT_TRUE(layer_of.contains(name))
          << row.folder << " may include " << name << ", which is no layer of the table";
      if (name == row.name()) continue;
      EXPECT_LT(layer_of[name], *row.layer) << row.folder << " may include " << name;
    }
  }
}

// The check itself: an include against the table is found and named.
TEST(Layering, AnIncludeAgainstTheTableIsNamedWithItsFileAndLine) {
  const std::vector<LayerRow> table = the_table();
  struct Case {
    const char* path;
    const char* text;
    const char* named;  // nullptr: no violation
  };
  const Case cases[] = {
      {"src/console/grid.cpp",
       "#include \"console/grid.h\"\n#include \"paf/individual_record.h\"\n",
       "src/console/grid.cpp:2: #include \"paf/individual_record.h\""},
      {"src/paf/bytes.h", "#include <cstdint>\n  #  include \"console/key.h\"\n",
       "src/paf/bytes.h:2: #include \"console/key.h\""},
      {"src/select/rin_list.cpp", "#include \"flow/flow_steps.h\"\n",
       "src/select/rin_list.cpp:1: #include \"flow/flow_steps.h\""},
      {"src/notes/note_run.cpp", "#include \"state/step.h\"\n",
       "src/notes/note_run.cpp:1: #include \"state/step.h\""},
      {"src/state/step.h", "#include \"step_loop.h\"\n",
       "src/state/step.h:1: #include \"step_loop.h\""},
      {"src/extra/thing.cpp", "", "src/extra/thing.cpp: in no row"},
      {"src/flow/step_loop.cpp", "#include \"notes/note_run.h\"\n#include \"paf/file_error.h\"\n",
       nullptr},
      {"tests/support/screen_session.cpp", "#include \"flow/step_loop.h\"\n", nullptr},
      {"src/cli/add_command.cpp", "#include \"notes/internal/commit_before.h\"\n",
       "src/cli/add_command.cpp:1: #include \"notes/internal/commit_before.h\" is internal"},
      {"tests/support/screen_session.cpp", "#include \"flow/internal/locations.h\"\n",
       "tests/support/screen_session.cpp:1: #include \"flow/internal/locations.h\" is internal"},
      {"src/cli/undo_command.cpp", "#include \"backup/record/internal/record_lines.h\"\n",
       "src/cli/undo_command.cpp:1: #include \"backup/record/internal/record_lines.h\" is "
       "internal"},
      {"src/notes/note_run.cpp", "#include \"notes/internal/commit_before.h\"\n", nullptr},
      {"src/backup/undo.cpp", "#include \"backup/record/internal/record_lines.h\"\n", nullptr},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> found = check_file(table, c.path, c.text);
    if (c.named == nullptr) {
      EXPECT_TRUE(found.empty()) << joined(found);
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << c.path << "\n" << joined(found);
    EXPECT_TRUE(found[0].starts_with(c.named)) << found[0];
  }
}

}  // namespace
}  // namespace quillet

#include "cli/text_map.h"

#include <csv.h>

#include <algorithm>
#include <map>
#include <optional>

#include "cli/arguments.h"
#include "unicode/utf8.h"

namespace quillet::cli {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The blanks the CSV reader drops around an unquoted field: never the
// separator itself.
int blank_beside_tab(unsigned char c) { return c == ' ' ? 1 : 0; }
int blank_beside_comma(unsigned char c) { return c == ' ' || c == '\t' ? 1 : 0; }

bool is_utf8(std::string_view s) {
  while (!s.empty()) {
    if (static_cast<unsigned char>(s.front()) < 0x80) {
      s.remove_prefix(1);
      continue;
    }
    const unicode::Utf8Char c = unicode::decode_utf8(s);
    // A length of 0 must end the loop: removing no bytes would repeat this step forever.
    if (c.length == 0) return false;
    s.remove_prefix(c.length);
  }
  return true;
}

bool has_control(std::string_view s) {
  for (const char c : s) {
    const auto code = static_cast<unsigned char>(c);
    // A tab passes because it may separate the fields. A '\r' inside the line does not, since only
    // one at its end is taken off beforehand.
    if ((code < 32 && c != '\t') || code == 127) return true;
  }
  return false;
}

std::string_view without_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

struct Fields {
  std::vector<std::string> values;
  static void field(void* bytes, std::size_t size, void* self) {
    // `self` is the Fields object that split_line hands to the parser. The bytes are copied
    // because libcsv reuses its buffer for the next field.
    static_cast<Fields*>(self)->values.emplace_back(static_cast<const char*>(bytes), size);
  }
  static void row(int, void*) {}
};

// The separator of a map's lines without a tab, from its first line:
// whichever of a comma and a semicolon (as spreadsheets save CSV where the
// comma is the decimal sign) ends its first field, outside quotes; a comma
// when neither does. A line holding a tab is split at its tabs.
char separator_of(std::string_view line) {
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == ',' || c == ';')) return c;
  }
  return ',';
}

// The fields of one line (without its line end), or nothing when it is no
// CSV (a quote that does not close, or text after a closing quote).
std::optional<std::vector<std::string>> split_line(std::string_view line, char separator) {
  csv_parser parser{};
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) return std::nullopt;
  const bool tabs = line.find('\t') != std::string_view::npos;
  csv_set_delim(&parser, tabs ? '\t' : static_cast<unsigned char>(separator));
  csv_set_space_func(&parser, tabs ? blank_beside_tab : blank_beside_comma);
  Fields fields;
  const bool parsed = csv_parse(&parser, line.data(), line.size(), Fields::field, Fields::row,
                                &fields) == line.size() &&
                      csv_fini(&parser, Fields::field, Fields::row, &fields) == 0;
  csv_free(&parser);
  if (!parsed) return std::nullopt;
  return fields.values;
}

std::string lower_case(std::string_view s) {
  std::string out(without_blanks(s));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Where a map's RIN and file stand on its lines. A first line naming a
// "rin" and a "file" column is a header: its other columns (a name, a
// note) are ignored. Without one, a line is a RIN and a file alone.
struct Columns {
  std::size_t rin = 0;
  std::size_t file = 1;
  bool header = false;  // other columns are allowed
};

std::optional<Columns> header_columns(const std::vector<std::string>& fields) {
  Columns c;
  bool rin = false;
  bool file = false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string name = lower_case(fields[i]);
    if (name == "rin" && !rin) {
      c.rin = i;
      rin = true;
    } else if (name == "file" && !file) {
      c.file = i;
      file = true;
    }
  }
  if (!rin || !file) return std::nullopt;
  c.header = true;
  return c;
}

std::string beside_map(std::string_view folder, const std::string& path) {
  // The test for an empty folder also keeps joined.back() below valid. With folder "maps", "a.txt"
  // becomes "maps/a.txt", while "/a.txt" stays as it is.
  if (folder.empty() || path.starts_with('/') || path.starts_with('\\') || path.starts_with('~')) {
    return path;
  }
  std::string joined(folder);
  if (joined.back() != '/') joined += '/';
  return joined + path;
}

class MapReader {
 public:
  explicit MapReader(std::string_view folder) : folder_(folder) {}

  void line(std::size_t number, std::string_view text) {
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    const std::string_view bare = without_blanks(text);
    if (bare.empty() || bare.front() == '#') return;
    const bool first = !seen_line_;
    seen_line_ = true;
    if (first) separator_ = separator_of(text);
    if (!is_utf8(text)) return problem(number, "it is not UTF-8 text");
    if (has_control(text)) return problem(number, "it holds a control character");
    const std::optional<std::vector<std::string>> fields = split_line(text, separator_);
    if (!fields) {
      return problem(number,
                     "it is not CSV (a quoted field ends at its closing quote, and a quote inside "
                     "it is written twice)");
    }
    if (first) {
      if (const std::optional<Columns> header = header_columns(*fields)) {
        columns_ = *header;
        return;
      }
    }
    if (columns_.header ? fields->size() <= std::max(columns_.rin, columns_.file)
                        : fields->size() != 2) {
      return problem(number, columns_.header ? std::string("it has fewer columns than the header")
                                             : not_two_fields());
    }
    const std::string& rin_field = (*fields)[columns_.rin];
    const std::optional<std::uint32_t> rin = parse_rin(rin_field);
    if (!rin) return problem(number, "\"" + rin_field + "\" is no RIN");
    const std::string& path = (*fields)[columns_.file];
    if (path.empty()) return problem(number, "it names no text file");
    const auto [at, added] = lines_of_rin_.emplace(*rin, number);
    if (!added) {
      return problem(number, "RIN " + std::to_string(*rin) + " is named again (line " +
                                 std::to_string(at->second) + " names it first)");
    }
    map_.entries.push_back({*rin, path, beside_map(folder_, path), number});
  }

  TextMap done() {
    if (map_.entries.empty() && map_.problems.empty() && map_.problems_not_named == 0) {
      map_.problems.push_back({0, "the map names no individual"});
    }
    return std::move(map_);
  }

 private:
  void problem(std::size_t number, std::string text) {
    if (map_.problems.size() < kNamedMapProblems) {
      map_.problems.push_back({number, std::move(text)});
    } else {
      ++map_.problems_not_named;
    }
  }

  std::string not_two_fields() const {
    const char* sep = separator_ == ';' ? "a semicolon" : "a comma";
    return std::string("it is not a RIN and a file (a file name holding ") + sep +
           " must be quoted; a first line naming the rin and file columns lets a map have "
           "others)";
  }

  std::string_view folder_;
  bool seen_line_ = false;
  char separator_ = ',';
  Columns columns_;
  std::map<std::uint32_t, std::size_t> lines_of_rin_;
  TextMap map_;
};

}  // namespace

TextMap parse_text_map(std::string_view content, std::string_view folder) {
  // Left in place, the mark would become part of the first field, and a header "rin,file" would
  // not be recognised.
  if (content.starts_with(kBom)) content.remove_prefix(kBom.size());
  MapReader reader(folder);
  std::size_t number = 0;
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    reader.line(++number, content.substr(0, end));
    // The last line may lack its '\n'. If it has one, the content is empty afterwards and no extra
    // line is counted.
    if (end == std::string_view::npos) break;
    content.remove_prefix(end + 1);
  }
  return reader.done();
}

}  // namespace quillet::cli

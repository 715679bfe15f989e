// The map of `quillet add --map`: which text goes to which individual.
// Each line of the map is a RIN and the path of a text file, separated by
// a tab when the line holds one, else as the map's first line is: by the
// comma or the semicolon (as spreadsheets save CSV in much of Europe) that
// ends its first field. A field may be quoted as in CSV, "" standing
// for one quote: a path holding the separator must be. The map is UTF-8;
// blank lines and lines whose first character other than blanks is '#'
// are ignored. A first line naming a "rin" and a "file" column (in any
// case, in any order) is a header, and then the other columns are
// ignored. A path is taken relative to the map's own folder.
//
// The map is read whole before anything is written, and every problem is
// told with its line number, so a map is either run whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::cli {

struct MapEntry {
  std::uint32_t rin = 0;
  std::string path;       // as written in the map
  std::string text_path;  // the path to open: relative to the map's folder
  std::size_t line = 0;   // from 1
};

struct MapProblem {
  std::size_t line = 0;  // from 1; 0 for the map as a whole
  std::string text;
};

// The problems of a map that are named one by one; the others are only
// counted, so that a map of a million faulty lines is told in a few.
inline constexpr std::size_t kNamedMapProblems = 10;

struct TextMap {
  std::vector<MapEntry> entries;       // in the map's order
  std::vector<MapProblem> problems;    // the first kNamedMapProblems, in line order
  std::size_t problems_not_named = 0;  // those after them
};

// The entries of `content`, the bytes of a map in `folder` (empty: the
// current folder), and its problems: a line that is not UTF-8 or holds a
// control character, a field that is not CSV, a line that is not a RIN
// and a path, a RIN that is no RIN, a RIN named twice, a map that names
// no one (the first few named, the rest counted). The RINs are not
// checked against a database here.
TextMap parse_text_map(std::string_view content, std::string_view folder);

}  // namespace quillet::cli

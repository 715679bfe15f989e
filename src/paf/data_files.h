// The four files of a PAF database and their paths. They lie in one data
// directory under fixed names, which are found there without regard to
// case as on DOS; the program builds every path by appending the name to
// the directory as it stands (typed, DOS style: "PAF\", "C:", or "" for
// the current directory), so the directory keeps the separator it ends in.
#pragma once

#include <string>
#include <string_view>

namespace quillet::paf {

inline constexpr std::string_view kIndivFileName = "indiv2.dat";  // individuals
inline constexpr std::string_view kNameFileName = "name2.dat";    // name words
inline constexpr std::string_view kMarrFileName = "marr2.dat";    // marriages
inline constexpr std::string_view kNotesFileName = "notes2.dat";  // notes

struct DataFilePaths {
  std::string indiv;
  std::string names;
  std::string marriages;
  std::string notes;
};

// The path of each file: `data_dir` followed directly by its name.
inline DataFilePaths data_file_paths(std::string_view data_dir) {
  const std::string dir(data_dir);
  return {dir + std::string(kIndivFileName), dir + std::string(kNameFileName),
          dir + std::string(kMarrFileName), dir + std::string(kNotesFileName)};
}

}  // namespace quillet::paf

#include "flow/locations.h"

#include <cerrno>

#include "notes/not_text_file.h"
#include "notes/read_text.h"
#include "paf/dos_path.h"
#include "paf/file_error.h"

namespace quillet::flow {

std::string complete_dir(std::string typed) {
  if (typed.empty() || paf::is_separator(typed.back())) return typed;
  const bool uses_slash = typed.find('/') != std::string::npos || typed == "~";
  const bool slash = uses_slash && typed.find('\\') == std::string::npos;
  typed.push_back(slash ? '/' : '\\');
  return typed;
}

FileCheck check_file(paf::FileSystem& fs, const std::string& path, paf::OpenMode mode) {
  const paf::Found found = fs.find(paf::host_path(path));
  switch (found.kind) {
    case paf::Found::Kind::no_directory:
      throw paf::FileError(paf::FileOp::find, path, ENOENT, "no such directory");
    case paf::Found::Kind::no_file: return FileCheck::missing;
    case paf::Found::Kind::file: break;
  }
  auto file = fs.open(found.path, mode);
  const std::uint64_t length = file->length();
  file->close();
  return length > 0 ? FileCheck::present : FileCheck::missing;
}

TextProblem text_problem(paf::FileSystem& fs, const std::string& path) {
  const paf::Found found = fs.find(paf::host_path(path));
  switch (found.kind) {
    case paf::Found::Kind::no_directory: return {true, {}};
    case paf::Found::Kind::no_file: return {false, "not found."};
    case paf::Found::Kind::file: break;
  }
  try {
    paf::FoundNames names;
    notes::read_text_file(fs, names, path, notes::TextEncoding::automatic);
  } catch (const notes::NotTextFile& e) {
    return {false, e.detail()};
  }
  return {};
}

}  // namespace quillet::flow

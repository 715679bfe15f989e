/*
 * Completes typed directories and tests the database and text files before the steps go on. Both
 * checks look the path up in host form first and go no further unless a file was found. They
 * differ on a missing folder: check_file throws, while text_problem hands it back for the caller
 * to show.
 */
#include "flow/internal/locations.h"

#include <cerrno>

#include "os/file_error.h"
#include "paf/dos_path.h"
#include "text/not_text_file.h"
#include "text/read_text.h"

namespace quillet::flow {

// An empty entry stays empty. "C:\PAF" gains a backslash and "/home/x" or "~" a slash; an entry
// with both kinds, or neither, gains a backslash.
std::string complete_dir(std::string typed) {
  if (typed.empty() || paf::is_separator(typed.back())) return typed;
  const bool uses_slash = typed.find('/') != std::string::npos || typed == "~";
  const bool slash = uses_slash && typed.find('\\') == std::string::npos;
  typed.push_back(slash ? '/' : '\\');
  return typed;
}

FileCheck check_file(os::FileSystem& fs, const std::string& path, os::OpenMode mode) {
  const os::Found found = fs.find(paf::host_path(path));
  switch (found.kind) {
    case os::Found::Kind::no_directory:
      throw os::FileError(os::FileOp::find, path, ENOENT, "no such directory");
    case os::Found::Kind::no_file: return FileCheck::missing;
    case os::Found::Kind::file: break;
  }
  auto file = fs.open(found.path, mode);
  const std::uint64_t length = file->length();
  file->close();
  // A file of zero bytes counts as missing.
  return length > 0 ? FileCheck::present : FileCheck::missing;
}

TextProblem text_problem(os::FileSystem& fs, const std::string& path) {
  const os::Found found = fs.find(paf::host_path(path));
  switch (found.kind) {
    case os::Found::Kind::no_directory: return {true, {}};
    case os::Found::Kind::no_file: return {false, "not found."};
    case os::Found::Kind::file: break;
  }
  // The text is read and thrown away; just NotTextFile becomes a reason, other exceptions pass to
  // the caller.
  try {
    paf::FoundNames names;
    text::read_text_file(fs, names, path, text::TextEncoding::automatic);
  } catch (const text::NotTextFile& e) {
    return {false, e.detail()};
  }
  return {};
}

}  // namespace quillet::flow

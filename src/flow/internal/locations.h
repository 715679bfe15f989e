// The two rules of the location screen that touch typed paths: completing
// a typed directory with a separator, and checking that a data or text
// file is there without changing anything on disk.
//
// Locations stay DOS-style text as typed ('\' or '/' between directories,
// an empty directory meaning the current one); they become host paths
// only here, when the file system is asked.
#pragma once

#include <string>

#include "os/file_system.h"

namespace quillet::flow {

// A typed directory that is not empty and does not end in a separator
// gets one: '/' when the entry already uses '/' and holds no '\\' (a Linux
// path such as /tmp or w1/sub), and when it is the home directory "~"
// alone; '\\' otherwise, as DOS users type. There are no drive letters on
// the host, so a short entry such as "w1" is completed like any other. An
// empty entry (the current directory) stays empty.
std::string complete_dir(std::string typed);

enum class FileCheck {
  present,  // the file exists and holds at least one byte
  missing,  // no such file in an existing directory, or an empty file
};

// Looks for the file named by the DOS-style `path` (its name matched
// without regard to case), opens it with `mode` without creating it,
// measures and closes it: the data file for reading and writing, as the
// engine will use it, the text file for reading only, so that a read-only
// text file is found. Throws os::FileError when the
// directory part does not exist, the name cannot be looked up, or the file
// cannot be opened or measured. Creates, deletes and changes nothing.
FileCheck check_file(os::FileSystem& fs, const std::string& path, os::OpenMode mode);

// What is wrong with the text file named by the DOS-style `path`: its
// folder is not there, or a reason to follow its name on the screen ("not
// found.", "holds no text", "is a PDF document, not a text file"); a
// usable file gives neither. It is read as a run reads it
// (notes/read_text.h) and changes nothing. Throws os::FileError when the
// file cannot be looked up, opened or read.
struct TextProblem {
  bool folder_missing = false;
  std::string reason;
  bool none() const { return !folder_missing && reason.empty(); }
};
TextProblem text_problem(os::FileSystem& fs, const std::string& path);

}  // namespace quillet::flow

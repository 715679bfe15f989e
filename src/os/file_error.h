// The one exception type for failures of the machine: an open, read, write,
// sync, close or remove that did not work, or a data operation on a file's
// contents that could not be carried out. It names the operation and the
// path; the program's one trap catches it and decides by what the failure
// is charged to. Expected outcomes of reading someone else's data (a record
// past the end, a damaged chain) are values, not exceptions.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quillet::os {

enum class FileOp {
  open,
  read,
  write,
  length,
  sync,
  close,
  remove,
  find,
  lock,
  convert,
  // Backups and their undo.
  make_directory,
  list,
  rename,
  permissions,
  status,
};

std::string_view op_name(FileOp op);

class FileError : public std::runtime_error {
 public:
  // `code` is the errno value, or 0 when the failure is not the system's.
  FileError(FileOp op, std::string path, int code, std::string_view detail = {});

  FileOp op() const { return op_; }
  const std::string& path() const { return path_; }
  int code() const { return code_; }
  const std::string& detail() const { return detail_; }
  // The system's reason ("No space left on device"), or the detail when
  // the failure is not the system's.
  std::string reason() const;

 private:
  FileOp op_;
  std::string path_;
  int code_;
  std::string detail_;
};

// What the open of a name found when it is no regular file (a directory
// is EISDIR instead).
enum class FileKind { fifo, device, socket, other };

// An open refused because the name is no regular file: a FileError without
// a system code whose detail names the kind ("a FIFO, not a regular
// file"), and the kind, for a caller that names it in its own words.
class NotRegularFile : public FileError {
 public:
  NotRegularFile(std::string path, FileKind kind);
  FileKind kind() const { return kind_; }

 private:
  FileKind kind_;
};

// An open refused because the file is in a folder that someone other than
// the user running controls (another user's, or one others may write) and
// is not one that folder's owner could have written: a symbolic link
// (never followed there), a file of a third user, or a file of the user
// running with other names (hard links) elsewhere. Root working on
// another user's files thus does only what that user could do. A
// FileError without a system code whose detail says which and what to do.
class UnsafeFile : public FileError {
 public:
  enum class Why { link, other_owner, other_names };
  UnsafeFile(std::string path, Why why);
  Why why() const { return why_; }

 private:
  Why why_;
};

}  // namespace quillet::os

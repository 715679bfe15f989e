/*
 * Builds the texts that the file exceptions carry. The base constructor joins operation, path,
 * system reason and detail into what() and keeps the parts, so that reason() can give the cause
 * alone. The two derived classes pass code 0 and a detail worked out from their enum value.
 */
#include "os/file_error.h"

#include <cstring>

namespace quillet::os {

std::string_view op_name(FileOp op) {
  switch (op) {
    case FileOp::open: return "open";
    case FileOp::read: return "read";
    case FileOp::write: return "write";
    case FileOp::length: return "length";
    case FileOp::sync: return "sync";
    case FileOp::close: return "close";
    case FileOp::remove: return "remove";
    case FileOp::find: return "find";
    case FileOp::lock: return "lock";
    case FileOp::convert: return "convert";
    case FileOp::make_directory: return "create directory";
    case FileOp::list: return "list";
    case FileOp::rename: return "rename";
    case FileOp::permissions: return "set the mode of";
    case FileOp::status: return "look at";
  }
  return "?";
}

namespace {
// Code and detail are each optional: permissions on a.dat with code 0 and detail x gives "set the
// mode of a.dat: x".
std::string describe(FileOp op, const std::string& path, int code, std::string_view detail) {
  std::string s(op_name(op));
  s += " ";
  s += path;
  if (code != 0) {
    s += ": ";
    s += std::strerror(code);
  }
  if (!detail.empty()) {
    s += ": ";
    s += detail;
  }
  return s;
}
}  // namespace

// The base is initialized before the members, so describe() reads path before it is moved into
// path_.
FileError::FileError(FileOp op, std::string path, int code, std::string_view detail)
    : std::runtime_error(describe(op, path, code, detail)),
      op_(op),
      path_(std::move(path)),
      code_(code),
      detail_(detail) {}

// The code wins when both are there; the detail is then found only in what() and detail().
std::string FileError::reason() const {
  if (code_ != 0) return std::strerror(code_);
  return detail_.empty() ? "failed" : detail_;
}

namespace {

std::string_view kind_name(FileKind kind) {
  switch (kind) {
    case FileKind::fifo: return "a FIFO";
    case FileKind::device: return "a device";
    case FileKind::socket: return "a socket";
    case FileKind::other: break;
  }
  return "no regular file";
}

}  // namespace

// Code 0 keeps system text out of the message, so reason() returns the detail built here.
NotRegularFile::NotRegularFile(std::string path, FileKind kind)
    : FileError(FileOp::open, std::move(path), 0,
                std::string(kind_name(kind)) + ", not a regular file"),
      kind_(kind) {}

namespace {

// Each case gives only the subject; the rest of the sentence is shared.
std::string unsafe_text(UnsafeFile::Why why) {
  std::string what;
  switch (why) {
    case UnsafeFile::Why::link: what = "a symbolic link"; break;
    case UnsafeFile::Why::other_owner: what = "a file of a third user"; break;
    case UnsafeFile::Why::other_names: what = "a file with other names (hard links)"; break;
  }
  return what +
         " in a folder another user controls, where quillet follows no link and uses only "
         "files the folder's owner could have written: put the file itself there, or run "
         "quillet as the folder's owner";
}

}  // namespace

UnsafeFile::UnsafeFile(std::string path, Why why)
    : FileError(FileOp::open, std::move(path), 0, unsafe_text(why)), why_(why) {}

}  // namespace quillet::os

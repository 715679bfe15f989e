// The failure of a text file that is no text to add: a device, a folder, a
// PDF, a file that holds no text, a line too long to hold. Its detail says
// what the file is, to follow the file's name ("is a device, not a text
// file"), so that every front-end names the kind.
#pragma once

#include <string>

#include "os/file_error.h"

namespace quillet::text {

class NotTextFile : public os::FileError {
 public:
  // `what` follows the name: "holds no text".
  NotTextFile(std::string path, std::string_view what)
      : os::FileError(os::FileOp::convert, std::move(path), 0, what) {}
};

}  // namespace quillet::text

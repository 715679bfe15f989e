// The failure of a text file that is no text to add: a device, a folder, a
// PDF, a file that holds no text, a line too long to hold. Its detail says
// what the file is, to follow the file's name ("is a device, not a text
// file"), so that every front-end names the kind.
#pragma once

#include <string>

#include "paf/file_error.h"

namespace quillet::notes {

class NotTextFile : public paf::FileError {
 public:
  // `what` follows the name: "holds no text".
  NotTextFile(std::string path, std::string_view what)
      : paf::FileError(paf::FileOp::convert, std::move(path), 0, what) {}
};

}  // namespace quillet::notes

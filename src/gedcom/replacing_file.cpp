#include "gedcom/replacing_file.h"

#include <cerrno>
#include <cstdint>
#include <span>

#include "os/file_error.h"

namespace quillet::gedcom {
namespace {

// Temporary names tried before giving up: one left by a killed export, or
// planted, is passed over, never opened.
constexpr int kTries = 100;

}  // namespace

ReplacingFile::ReplacingFile(os::FileSystem& fs, std::string folder, std::string name)
    : fs_(fs), folder_(std::move(folder)), name_(std::move(name)) {
  for (int n = 1;; ++n) {
    temporary_ = folder_ + "." + name_ + ".quillet-" + std::to_string(n) + ".tmp";
    try {
      file_ = fs_.open(temporary_, os::OpenMode::create_new);
      return;
    } catch (const os::FileError& e) {
      // Told under the name the user gave: the temporary one means
      // nothing to them.
      if (e.code() != EEXIST || n == kTries) {
        throw os::FileError(e.op(), folder_ + name_, e.code(), e.detail());
      }
    }
  }
}

ReplacingFile::~ReplacingFile() { abandon(); }

void ReplacingFile::write(std::string_view bytes) {
  file_->write_at(written_, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  written_ += bytes.size();
}

void ReplacingFile::commit() {
  file_->sync();
  file_->close();
  fs_.rename(temporary_, folder_ + name_);
  done_ = true;
  in_place_ = true;
  fs_.sync_directory(folder_.empty() ? "." : folder_);
}

void ReplacingFile::abandon() noexcept {
  if (done_) return;
  done_ = true;
  try {
    if (file_) file_->close();
  } catch (const os::FileError&) {
    // the file is removed all the same
  }
  try {
    fs_.remove(temporary_);
  } catch (const os::FileError&) {
    // nothing named by the user was touched
  }
}

}  // namespace quillet::gedcom

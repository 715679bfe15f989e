// The text of a run's record as a text file that only this process sees:
// a file system that passes everything on to another but opens one name
// as the recorded lines, so that `quillet resume` runs `quillet add` with
// the text exactly as the cut-short run took it, whatever became of the
// text file since. The lines are those the planner takes (codes 32 to 127
// only), which read back as themselves; a text that went on past the line
// limit gets one line more, so that the limit falls where it fell.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "paf/file_system.h"

namespace quillet::cli {

class RecordedTextFileSystem : public paf::FileSystem {
 public:
  // `path` is the name the text is opened by (a host path).
  RecordedTextFileSystem(paf::FileSystem& real, std::string path,
                         const std::vector<std::string>& lines, bool past_limit);

  std::unique_ptr<paf::File> open(const std::string& path, paf::OpenMode mode) override;
  void remove(const std::string& path) override { real_.remove(path); }
  paf::Found find(const std::string& path) override;
  void make_directory(const std::string& path, unsigned mode) override {
    real_.make_directory(path, mode);
  }
  std::vector<std::string> list(const std::string& dir) override { return real_.list(dir); }
  void rename(const std::string& from, const std::string& to) override { real_.rename(from, to); }
  void remove_directory(const std::string& path) override { real_.remove_directory(path); }
  void sync_directory(const std::string& path) override { real_.sync_directory(path); }
  std::unique_ptr<paf::Directory> open_directory(const std::string& path) override {
    return real_.open_directory(path);
  }
  std::uint32_t user_id() override { return real_.user_id(); }

 private:
  paf::FileSystem& real_;
  std::string path_;
  std::string text_;
};

}  // namespace quillet::cli

// The text of a run's record as a text file that only this process sees:
// a file system that passes everything on to another but opens one name
// as the recorded lines, so that `quillet resume` runs `quillet add` with
// the text exactly as the cut-short run took it, whatever became of the
// text file since. The lines are those the planner takes (codes 32 to 127
// only), which read back as themselves; a text that went on past the line
// limit gets one line more, so that the limit falls where it fell. A run
// of own texts is resumed through several such files and a map naming
// them, all in the current folder.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "paf/file_system.h"

namespace quillet::cli {

class RecordedTextFileSystem : public paf::FileSystem {
 public:
  // No file of its own until one is added.
  explicit RecordedTextFileSystem(paf::FileSystem& real) : real_(real) {}

  // A text of `lines`, and a file of the bytes `content`, each opened by
  // `path` (a host path).
  void add_text(const std::string& path, const std::vector<std::string>& lines, bool past_limit);
  void add_file(const std::string& path, std::string content) { files_[path] = std::move(content); }

  std::unique_ptr<paf::File> open(const std::string& path, paf::OpenMode mode) override;
  void remove(const std::string& path) override { real_.remove(path); }
  paf::Found find(const std::string& path) override;
  void make_directory(const std::string& path, unsigned mode) override {
    real_.make_directory(path, mode);
  }
  std::vector<std::string> list(const std::string& dir) override;
  void rename(const std::string& from, const std::string& to) override { real_.rename(from, to); }
  void remove_directory(const std::string& path) override { real_.remove_directory(path); }
  void sync_directory(const std::string& path) override { real_.sync_directory(path); }
  std::unique_ptr<paf::Directory> open_directory(const std::string& path) override {
    return real_.open_directory(path);
  }
  std::uint32_t user_id() override { return real_.user_id(); }

 private:
  paf::FileSystem& real_;
  std::map<std::string, std::string> files_;  // by the name each is opened by
};

}  // namespace quillet::cli

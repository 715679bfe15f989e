// The texts of a run's record as text files that only this process sees:
// a file system that passes everything on to another but opens a few
// names as recorded texts, so that `quillet resume` runs `quillet add`
// with each text exactly as the cut-short run took it, whatever became of
// the text files since. Each text is read from the record's file, which
// stays open, a line at a time as it is read (backup/run_record_reader.h):
// no text is held. The lines are those the planner takes (codes 32 to 127
// only), which read back as themselves; a text that went on past the line
// limit gets one line more, so that the limit falls where it fell. A run
// of own texts is resumed through several such files and a map naming
// them, all in the current folder.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/run_record_reader.h"
#include "paf/file_system.h"

namespace quillet::cli {

class RecordedTextFileSystem : public paf::ForwardingFileSystem {
 public:
  // No file of its own until one is added; the texts are those of
  // `outline`, read from `record`.
  RecordedTextFileSystem(paf::FileSystem& real, std::shared_ptr<paf::File> record,
                         const backup::RunOutline& outline)
      : ForwardingFileSystem(real), record_(std::move(record)), outline_(outline) {}

  // The recorded text `t`, opened by `path` (a host path).
  void add_text(const std::string& path, std::size_t t) { named_[path] = t; }
  // Each recorded text whose place `wanted` marks, opened by `prefix`,
  // its place and `suffix` ("RESUMED-" 3 ".TXT").
  void add_numbered_texts(std::string prefix, std::string suffix, std::vector<bool> wanted) {
    prefix_ = std::move(prefix);
    suffix_ = std::move(suffix);
    numbered_ = std::move(wanted);
  }
  // A file of the bytes `content`.
  void add_file(const std::string& path, std::string content) { files_[path] = std::move(content); }

  std::unique_ptr<paf::File> open(const std::string& path, paf::OpenMode mode) override;
  paf::Found find(const std::string& path) override;
  std::vector<std::string> list(const std::string& dir) override;

 private:
  // The recorded text that `path` names.
  std::optional<std::size_t> text_named(const std::string& path) const;

  std::shared_ptr<paf::File> record_;
  const backup::RunOutline& outline_;
  std::map<std::string, std::size_t> named_;
  std::string prefix_, suffix_;
  std::vector<bool> numbered_;
  std::map<std::string, std::string> files_;  // by the name each is opened by
};

}  // namespace quillet::cli

// The text of a run read from one text file, the same for every
// individual: the file is found under its DOS-style path and read from its
// start for each individual.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "notes/text_source.h"
#include "paf/file_system.h"
#include "paf/found_names.h"

namespace quillet::notes {

class TextFile : public TextSource {
 public:
  TextFile(paf::FileSystem& fs, paf::FoundNames& names, std::string path)
      : fs_(fs), names_(names), path_(std::move(path)) {}

  void open(Rin rin) override;
  bool at_end() override { return lines_->at_end(); }
  std::optional<TextLine> next() override { return lines_->next(); }
  void close() override;
  std::string name() const override { return file_ ? file_->path() : path_; }

 private:
  paf::FileSystem& fs_;
  paf::FoundNames& names_;
  std::string path_;
  std::unique_ptr<paf::File> file_;
  std::optional<TextLineReader> lines_;
};

}  // namespace quillet::notes

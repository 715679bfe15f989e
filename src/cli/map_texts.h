// The texts of a map run (quillet add --map): each individual's own text
// file, found when the map was checked and opened afresh for each turn, so
// that a map of a thousand texts holds one open at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "notes/text_lines.h"
#include "notes/text_source.h"
#include "paf/file_system.h"

namespace quillet::cli {

class MapTexts : public notes::TextSource {
 public:
  // The text of rins[i] is the file at texts[i], a host path as found.
  // REQUIRES: no RIN twice, both of one size.
  MapTexts(paf::FileSystem& fs, const std::vector<notes::Rin>& rins,
           const std::vector<std::string>& texts);

  void open(notes::Rin rin) override;
  bool at_end() override { return lines_->at_end(); }
  std::optional<notes::TextLine> next() override { return lines_->next(); }
  void close() override;
  std::string name() const override { return path_; }
  bool one_for_all() const override { return false; }

 private:
  paf::FileSystem& fs_;
  std::unordered_map<notes::Rin, std::string> text_of_;
  std::string path_;  // the text open, or opened last
  std::unique_ptr<paf::File> file_;
  std::optional<notes::TextLineReader> lines_;
};

}  // namespace quillet::cli

// The texts of a map run (quillet add --map): each individual's own text
// file, found when the map was checked and read afresh, decoded as the
// run's one text would be (notes/read_text.h), for each of its turns, so
// that a map of a thousand texts holds one of them at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "notes/run_text.h"
#include "notes/text_decoder.h"
#include "notes/text_source.h"
#include "paf/file_system.h"

namespace quillet::cli {

class MapTexts : public notes::TextSource {
 public:
  // The text of rins[i] is the file at texts[i], a host path as found.
  // REQUIRES: no RIN twice, both of one size.
  MapTexts(paf::FileSystem& fs, const std::vector<notes::Rin>& rins,
           const std::vector<std::string>& texts,
           notes::TextEncoding encoding = notes::TextEncoding::automatic);

  // Reads the text of `rin` (throws notes::NotTextFile or paf::FileError
  // as notes::read_run_text does) and starts from its first line.
  void open(notes::Rin rin) override;
  bool at_end() override;
  // The lines read, then one more when the text goes on past the line
  // limit, so that the engine counts it as the line over the limit.
  std::optional<notes::TextLine> next() override;
  void close() override { text_.reset(); }
  std::string name() const override { return path_; }
  bool one_for_all() const override { return false; }

 private:
  paf::FileSystem& fs_;
  notes::TextEncoding encoding_;
  std::unordered_map<notes::Rin, std::string> text_of_;
  std::string path_;  // the text open, or opened last
  std::optional<notes::RunText> text_;
  std::size_t next_ = 0;
};

}  // namespace quillet::cli

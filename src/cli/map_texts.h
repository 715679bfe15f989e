// The texts of a map run (quillet add --map): each individual's own text
// file, found when the map was checked, decoded as the run's one text
// would be (notes/read_text.h). The texts the check read are kept as it
// read them while they fit in kKeptTextBytes, so that the run's record
// and its turns take a map of small texts from memory; any other is read
// afresh for each use, so that a map of a thousand large texts holds one
// of them at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "notes/run_text.h"
#include "notes/text_decoder.h"
#include "notes/text_source.h"
#include "paf/file_system.h"

namespace quillet::cli {

// The texts of a map as its check read them, by their place in the map;
// nothing for one not kept.
using KeptTexts = std::vector<std::optional<notes::RunText>>;
inline constexpr std::size_t kKeptTextBytes = 512 * 1024;
// What keeping `text` costs, near enough: its lines and their bytes.
std::size_t kept_bytes(const notes::RunText& text);

class MapTexts : public notes::TextSource {
 public:
  // The text of rins[i] is the file at texts[i], a host path as found,
  // or (*kept)[i] when that holds it. REQUIRES: no RIN twice, rins and
  // texts of one size, kept (when given) too.
  MapTexts(paf::FileSystem& fs, const std::vector<notes::Rin>& rins,
           const std::vector<std::string>& texts,
           notes::TextEncoding encoding = notes::TextEncoding::automatic,
           std::shared_ptr<const KeptTexts> kept = nullptr);

  // Reads the text of `rin` (throws notes::NotTextFile or paf::FileError
  // as notes::read_run_text does) and starts from its first line.
  void open(notes::Rin rin) override;
  bool at_end() override;
  // The lines read, then one more when the text goes on past the line
  // limit, so that the engine counts it as the line over the limit.
  std::optional<notes::TextLine> next() override;
  void close() override {
    text_ = nullptr;
    read_.reset();
  }
  std::string name() const override { return path_; }
  bool one_for_all() const override { return false; }

 private:
  paf::FileSystem& fs_;
  notes::TextEncoding encoding_;
  std::vector<std::string> paths_;
  std::shared_ptr<const KeptTexts> kept_;
  std::unordered_map<notes::Rin, std::size_t> place_of_;  // in the map
  std::string path_;                                      // the text open, or opened last
  const notes::RunText* text_ = nullptr;                  // the text open: kept, or read_
  std::optional<notes::RunText> read_;
  std::size_t next_ = 0;
};

}  // namespace quillet::cli

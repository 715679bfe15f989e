// The texts of a map run (quillet add --map): each individual's own text
// file, found when the map was checked, decoded as the run's one text
// would be (notes/read_text.h). The texts the check read are kept as it
// read them while they fit in kKeptTextBytes, so that the run's record
// and its turns take a map of small texts from memory; any other is read
// afresh for each use, so that a map of a thousand large texts holds one
// of them at a time. Once the run's record holds the texts, any other is
// read from the record, as it was recorded, whatever became of its file.
// A text read from its file must be the one the check read: its digest is
// kept, and a file changed since is refused (TextChanged). So a run gives
// each file's text as it was when the map was checked, and its record
// holds that text, or it stops before that individual.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "backup/sha256.h"
#include "notes/text_source.h"
#include "os/file_error.h"
#include "os/file_system.h"
#include "run/run_recorder.h"
#include "text/run_text.h"
#include "text/text_decoder.h"

namespace quillet::run {

// The texts of a map as its check read them, by their place in the map:
// the digest of each (text_digest), and the text itself while the texts
// kept fit (nothing for one not kept).
struct CheckedTexts {
  std::vector<backup::Digest> digests;
  std::vector<std::optional<text::RunText>> kept;
};
inline constexpr std::size_t kKeptTextBytes = 512 * 1024;
// What keeping `text` costs, near enough: its lines and their bytes.
std::size_t kept_bytes(const text::RunText& text);
// The digest of a text as read: its lines, each marked cut or not, and
// whether it goes on past the line limit.
backup::Digest text_digest(const text::RunText& text);

// A text of a map that no longer holds what it held when the map was
// checked: the run stops there.
class TextChanged : public os::FileError {
 public:
  explicit TextChanged(std::string path)
      : os::FileError(os::FileOp::read, std::move(path), 0, "changed since the map was checked") {}
};

class MapTexts : public notes::TextSource {
 public:
  // The text of rins[i] is checked->kept[i] when that holds it, else,
  // once `recorded` holds the run's record (whose positions are the map's
  // places), the record's text of position i, else the file at texts[i]
  // (a host path as found), which must have the digest
  // checked->digests[i]. REQUIRES: no RIN twice; rins, texts and both of
  // checked's of one size.
  MapTexts(os::FileSystem& fs, const std::vector<notes::Rin>& rins,
           const std::vector<std::string>& texts, text::TextEncoding encoding,
           std::shared_ptr<const CheckedTexts> checked,
           std::shared_ptr<const RecordedTexts> recorded = nullptr);

  // Reads the text of `rin` (throws text::NotTextFile or os::FileError
  // as text::read_run_text does, TextChanged when it is not the text the
  // check read) and starts from its first line.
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
  // The text of the map's place `place`, RIN `rin`, as the run's record
  // holds it; nothing while there is no record of it.
  std::optional<text::RunText> recorded_text(std::size_t place, notes::Rin rin) const;

  os::FileSystem& fs_;
  text::TextEncoding encoding_;
  std::vector<std::string> paths_;
  std::shared_ptr<const CheckedTexts> checked_;
  std::shared_ptr<const RecordedTexts> recorded_;
  std::unordered_map<notes::Rin, std::size_t> place_of_;  // in the map
  std::string path_;                                      // the text open, or opened last
  const text::RunText* text_ = nullptr;                   // the text open: kept, or read_
  std::optional<text::RunText> read_;
  std::size_t next_ = 0;
};

}  // namespace quillet::run

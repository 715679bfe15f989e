// The text of a run from one text file, read once at the run's start and
// the same for every individual, whatever happens to the file meanwhile:
// either read at the run's first individual (found under its DOS-style
// path, see read_text.h), or handed over already read by a front end that
// checked it before the run.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "notes/text_source.h"
#include "os/file_system.h"
#include "paf/found_names.h"
#include "text/read_text.h"
#include "text/run_text.h"

namespace quillet::notes {

class TextFile : public TextSource {
 public:
  // The file at `path`, read at the first open().
  TextFile(os::FileSystem& fs, paf::FoundNames& names, std::string path,
           text::TextEncoding encoding = text::TextEncoding::automatic)
      : fs_(&fs), names_(&names), path_(std::move(path)), encoding_(encoding) {}
  // The text of the file at `path`, already read.
  TextFile(std::string path, text::RunText text)
      : path_(std::move(path)), text_(std::make_shared<const text::RunText>(std::move(text))) {}

  // Reads the file if this is the first open (throws NotTextFile or
  // os::FileError as read_text_file does), and starts from the first line.
  void open(Rin rin) override;
  bool at_end() override;
  // The lines read, then one more when the text goes on past the line
  // limit, so that the engine counts it as the line over the limit.
  std::optional<TextLine> next() override;
  void close() override {}
  std::string name() const override { return path_; }

 private:
  os::FileSystem* fs_ = nullptr;
  paf::FoundNames* names_ = nullptr;
  std::string path_;
  text::TextEncoding encoding_ = text::TextEncoding::automatic;
  std::shared_ptr<const text::RunText> text_;
  std::size_t next_ = 0;
};

}  // namespace quillet::notes

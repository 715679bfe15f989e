// The texts of a run's record as the text source of the run that resumes
// it, so that `quillet resume` gives each individual its text exactly as
// the cut-short run took it, whatever became of the text files since, and
// reads no file by a name of its own. Each text is read from the record's
// file, which stays open, a line at a time as the engine reads it
// (backup/run_record_reader.h): no text is held. The lines are those the
// planner takes (codes 32 to 127 only), which the engine takes as they
// are; a text that went on past the line limit gets one line more, so that
// the limit falls where it fell.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/record/run_record_reader.h"
#include "notes/text_source.h"

namespace quillet::run {

class RecordedTextSource : public notes::TextSource {
 public:
  // The texts of `outline`, read from `record` (at `path`, for messages);
  // for a run of own texts, `rins` are the RINs of the run, each once,
  // and `text_of` the place of each one's text among the recorded ones.
  RecordedTextSource(std::shared_ptr<os::File> record, std::string path,
                     const backup::RunOutline& outline, std::vector<std::uint32_t> rins = {},
                     std::vector<std::uint32_t> text_of = {});

  void open(notes::Rin rin) override;
  bool at_end() override;
  std::optional<notes::TextLine> next() override;
  void close() override { lines_.reset(); }
  std::string name() const override { return path_; }
  bool one_for_all() const override { return rins_.empty(); }

 private:
  // Reads the line after the one handed out into ahead_.
  void read_ahead();

  std::shared_ptr<os::File> record_;
  std::string path_;
  const backup::RunOutline& outline_;
  std::vector<std::uint32_t> rins_;
  std::vector<std::uint32_t> text_of_;
  std::optional<backup::RecordedTextLines> lines_;
  std::optional<std::string> ahead_;  // the next line, if any
  bool limit_line_ = false;           // the line over the limit is still to come
};

}  // namespace quillet::run

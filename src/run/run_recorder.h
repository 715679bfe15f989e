// The run record (backup/run_record.h) of one run, kept through the write
// guard, which is the engine's commit log (notes/commit_log.h): what a run
// keeps of itself for `quillet resume` and for an undo after a kill. The
// engine hands it the text as it read it and, before the first write of
// each commit, the turns the commit plans; the front end tells it when the
// run reached its end. The record's start goes out with the first group, so a
// run that writes no notes leaves no record.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "backup/record/run_record.h"
#include "backup/record/run_record_file.h"
#include "notes/commit_log.h"
#include "notes/note_commit.h"
#include "notes/rin.h"
#include "os/file_system.h"

namespace quillet::run {

// The group a commit of `now`, with the turns `ahead` planned after it,
// records; `now` stands at `position` of the run, the turns ahead at the
// positions after it (refused ones record nothing).
backup::RecordedGroup recorded_group(const notes::PlannedTurn& now,
                                     std::span<const notes::PlannedTurn> ahead,
                                     std::uint32_t position);

// The texts of a run of own texts as its record holds them, once its
// start is written: the record's file, open, and where each position's
// text lies in it.
struct RecordedTexts {
  std::shared_ptr<os::File> file;  // null until the start is written
  backup::RunOutline start;        // of the start alone
};

class RunRecorder {
 public:
  // Where the record goes and for which database (host paths; the data
  // directory ends in '/'): asked when the first group goes out, when the
  // run's backup folder exists. `run` describes the run.
  struct Place {
    std::string data_dir;
    std::string path;
    // Whether the caller syncs the record's directory once the start is
    // written, before any write relies on it (backup::RecordName).
    backup::RecordName name = backup::RecordName::synced;
    // What goes before the record in its file (a backup's manifest).
    std::string heading;
  };
  RunRecorder(os::FileSystem& fs, std::function<Place()> where, std::string run);

  // The text as the planner took it for the first individual; later calls
  // are ignored.
  bool wants_text() const { return !text_ && !own_texts_; }
  void take_text(std::vector<std::string> lines, bool past_limit);

  // A run whose individuals have texts of their own (quillet add --map):
  // `texts` hands the text of each of the run's RINs, in its order, as the
  // planner takes it, to the function it is given, one at a time; asked
  // when the start goes out, in place of the text. Once the start is
  // written, `made` (when given) gets the record's texts, so that the
  // run's later turns take each text from the record.
  using OwnTexts = std::function<void(const std::vector<std::uint32_t>&,
                                      const backup::RunRecordWriter::EachText&)>;
  void take_own_texts(OwnTexts texts, std::shared_ptr<RecordedTexts> made = nullptr) {
    own_texts_ = std::move(texts);
    made_ = std::move(made);
  }

  // Before the first write of a commit of `now` and `ahead`: records the
  // group, synced (the start too, with the first, whose RINs `run` gives).
  // Throws FileError, and then nothing of the commit may be written.
  void before_commit(const notes::PlannedTurn& now, std::span<const notes::PlannedTurn> ahead,
                     const std::function<std::vector<notes::Rin>()>& run);

  // The run reached its end, with its files synced. Once; a run that
  // recorded nothing records no end either. A failure is told by the text
  // returned (empty: none). A run that does not reach its end records
  // none: the files tell where it stopped.
  std::string finished();
  // Whether a record was started: `quillet resume` can take the run up.
  bool recorded() const { return writer_.has_value(); }

 private:
  os::FileSystem& fs_;
  std::function<Place()> where_;
  backup::RunStart start_;
  std::optional<bool> text_;  // set once the text is taken: whether it went past the limit
  OwnTexts own_texts_;
  std::shared_ptr<RecordedTexts> made_;
  std::optional<backup::RunRecordWriter> writer_;
  std::uint32_t next_position_ = 0;  // where the next commit's individual is looked for
  bool ended_ = false;
};

}  // namespace quillet::run

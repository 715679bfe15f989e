// A run's record read from its file a part at a time (run_record.h has
// its form), so that memory stays flat whatever its size: the first
// reading checks every part's seal as its lines go by and keeps of the
// record only what a decision needs at once (its RINs in order, where each
// text and each group lies in the file, how the run ended); a text or a
// group is read again from the file when it is wanted.
//
// What is kept per position of the run: its RIN, and for a run of own
// texts the place of its text (4 bytes each); per distinct text and per
// group, where it starts in the file (8 bytes each).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "backup/record/record_lines.h"
#include "backup/record/run_record.h"
#include "os/file_error.h"
#include "os/file_system.h"

namespace quillet::backup {

struct RunOutline {
  std::string run;                  // what the run is, for people
  std::vector<std::uint32_t> rins;  // the RINs in the order the run visits them
  // A run of own texts: the place of each position's text among them.
  std::vector<std::uint32_t> text_of;
  // Where the lines of each distinct text begin (a run of one text: one).
  std::vector<std::uint64_t> text_at;
  // Where each whole group's part begins, and where the last one ends.
  std::vector<std::uint64_t> group_at;
  std::uint64_t groups_end = 0;
  RunEnd end = RunEnd::open;
  std::uint32_t stopped_at = 0;  // RunEnd::stopped: the next position to do
  // Whether its groups and end name their numbers (RunRecord::numbered).
  bool numbered = false;
  // The bytes up to the end of the last whole part (RunRecord::whole_bytes).
  std::size_t whole_bytes = 0;
  bool own_texts() const { return !text_of.empty(); }
  std::size_t groups() const { return group_at.size(); }
};

// A record whose whole parts say that some of its parts were lost: a
// group numbered otherwise than it stands, or an end naming another count
// of groups. Nothing in it is relied on.
class DamagedRunRecord : public os::FileError {
 public:
  DamagedRunRecord(const std::string& path, const std::string& what);
  // "<path> is damaged: <what>, so parts of it were lost".
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// The record in `file` up to its first part that is cut short, damaged or
// not in order, as parse_run_record reads it; nothing when its start is
// not whole. Throws DamagedRunRecord when its whole parts are not
// numbered 1, 2, ... or its end names another count, and FileError when a
// read fails.
std::optional<RunOutline> read_run_outline(os::File& file);

// A group or a text of a record that read_run_outline read from `file`.
// Throws FileError when the file no longer holds it as it was read.
RecordedGroup read_recorded_group(os::File& file, const RunOutline& o, std::size_t g);
RecordedText read_recorded_text(os::File& file, const RunOutline& o, std::size_t t);

// The groups of a record in its file.
class GroupsInFile : public RecordedGroups {
 public:
  GroupsInFile(os::File& file, const RunOutline& o) : file_(file), outline_(o) {}
  std::size_t size() const override { return outline_.groups(); }
  RecordedGroup at(std::size_t g) const override { return read_recorded_group(file_, outline_, g); }

 private:
  os::File& file_;
  const RunOutline& outline_;
};

// The lines of a recorded text read one at a time from where they begin
// (RunOutline::text_at) to the text's limit.
class RecordedTextLines {
 public:
  RecordedTextLines(os::File& file, std::uint64_t at);
  // Appends the next line's bytes to `out`; false at the text's end.
  // Throws FileError when the file no longer holds the text.
  bool next(std::string& out);
  // At the end: whether the text went on past the line limit.
  bool past_limit() const { return past_limit_; }

 private:
  os::File& file_;
  RecordLines lines_;
  bool past_limit_ = false;
};

// A recorded text as the bytes of a DOS text file, decoded from the
// record as they are read: each line followed by CR LF, and one line
// more (".") when the text went on past the line limit, so that the
// limit falls where it fell. Holds one line of the text at a time.
class RecordedTextBytes {
 public:
  // Reads the text once, to know its length. Throws FileError.
  RecordedTextBytes(os::File& file, std::uint64_t text_at);
  std::uint64_t length() const { return length_; }
  // As os::File::read_at; a read behind the last one starts again from
  // the text's first line.
  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out);

 private:
  void restart();
  // The next piece of the text into line_; false at its end.
  bool decode_next();

  os::File& file_;
  std::uint64_t text_at_;
  std::uint64_t length_ = 0;
  std::optional<RecordedTextLines> lines_;
  std::string line_;          // the bytes of the line under way, line end included
  std::size_t line_pos_ = 0;  // how many of them were passed
  std::uint64_t pos_ = 0;     // the offset in the text of line_[line_pos_]
  bool ended_ = false;
};

}  // namespace quillet::backup

// The note engine: one individual's append, from opening the files to the
// commit. It tells a reporter what happens (the lines read, the line
// limit, a refusal, the commit about to start) and draws nothing; NoteRun
// (note_run.h) runs it for each individual of a run.
//
// The engine reads the text into a plan (append_plan.h) before it writes
// anything, and commits the plan in an order that is safe at every point
// (note_commit.h). A refused individual gets no write at all.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "notes/database.h"
#include "notes/database_gate.h"
#include "notes/rin.h"
#include "notes/run_files.h"
#include "notes/text_source.h"
#include "os/file_error.h"
#include "os/file_system.h"
#include "text/not_text_file.h"
#include "text/run_text.h"

namespace quillet::notes {

class CommitLog;

inline constexpr std::uint32_t kLineLimit = text::kTextLineLimit;

enum class AppendOutcome {
  extended,          // the text went into the individual's notes
  rin_not_in_file,   // the RIN has no whole record in INDIV2.DAT
  header_damaged,    // NOTES2.DAT's last_block is no whole number from 0
  chain_damaged,     // the chain loops, leaves the file or uses a free block
  notes_full,        // the text would need a block above 65,535
  database_refused,  // the gate allows no write to the database (not reported)
};

// What the engine tells as it goes, in this order: started; line_read for
// each line up to the 704th, then line_limit if a 705th is read; then
// either refused (nothing was written) or committing (the writes follow).
class AppendReporter {
 public:
  virtual ~AppendReporter() = default;
  // The engine starts on the individual; nothing is open yet.
  virtual void started() = 0;
  // Line number `count` of the text (from 1) has been read.
  virtual void line_read(std::uint32_t count) = 0;
  // The 705th line was read; this individual's input ends before it.
  virtual void line_limit() = 0;
  // The individual is refused for `why` (never AppendOutcome::extended).
  virtual void refused(AppendOutcome why) = 0;
  // The plan is complete and its writes go out next.
  virtual void committing() = 0;
};

// More turns than this are never planned ahead: a group commits at most
// this many individuals and one more.
inline constexpr std::size_t kMostAhead = 999;

// What one individual's turn is given and what it found out.
struct Turn {
  Rin rin = 0;
  // The RINs the run takes after `rin`, given the whole individual
  // records of INDIV2.DAT (asked once those are counted).
  std::function<std::vector<Rin>(Rin individuals)> upcoming;

  Rin individuals = 0;      // whole individual records of INDIV2.DAT, as counted
  std::uint32_t lines = 0;  // the text lines told as read; past 704 the last is over the limit
  std::optional<Refusal> refusal;  // with database_refused: why
  // The run's record, if it keeps one (commit_log.h): the text and each
  // commit's turns go there before the commit writes; `run` gives the
  // RINs of the whole run.
  CommitLog* log = nullptr;
  std::function<std::vector<Rin>()> run;
};

// Appends the text to the notes of turn.rin in the database `db`, whose
// gate has been held. The new blocks of the upcoming individuals may go
// out with this individual's (see note_commit.h); their own turns then
// write only their links. First closes the files `files` holds and the
// text, then leaves them open for the caller to close. Throws
// os::FileError when a file operation fails, NotTextFile for a text that
// is refused (see read_text.h), or a line too long to hold or with a
// control byte that no text holds.
AppendOutcome extend_notes(os::FileSystem& fs, const Database& db, DatabaseGate& gate,
                           RunFiles& files, TextSource& text, AppendReporter& report, Turn& turn);

// Closes the engine's files and the text, if open.
void close_engine_files(RunFiles& files, TextSource& text);

}  // namespace quillet::notes

// The note engine without its screens: one individual's append, from
// opening the three files to the commit. It tells a reporter what happens
// (the lines read, the line limit, a refusal, the commit about to start),
// so that the step append_notes can run it with the engine's screens
// (engine_screens.h) and other callers with a reporter of their own.
//
// The engine reads the text into a plan (append_plan.h) before it writes
// anything, and commits the plan in an order that is safe at every point
// (note_commit.h). A refused individual gets no write at all.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "paf/file_error.h"
#include "paf/file_system.h"
#include "state/program_state.h"
#include "state/step.h"

namespace quillet::import {

// The text file holds a line too long to hold or a control byte that no
// text file holds: it is taken for a file that is no text file.
class NotTextFile : public paf::FileError {
 public:
  using paf::FileError::FileError;
};

enum class AppendOutcome {
  extended,          // the text went into the individual's notes
  rin_not_in_file,   // current_rin has no whole record in INDIV2.DAT
  header_damaged,    // NOTES2.DAT's last_block is no whole number from 0
  chain_damaged,     // the chain loops, leaves the file or uses a free block
  notes_full,        // the text would need a block above 65,535
  database_refused,  // the gate allows no write to the database (not reported)
};

// What the engine asks once its files are open and before it plans
// anything, and what it tells after its writes: the gate keeps other
// writers out and holds the notes survey (see database_guard.h).
class WriteGate {
 public:
  virtual ~WriteGate() = default;
  // False: nothing may be written to the database; the gate said why.
  virtual bool database_writable() = 0;
  // False: the notes of `rin` are damaged and stay as they are.
  virtual bool notes_writable(double rin) = 0;
  // The individual's writes are done; they went to INDIV2.DAT, NOTES2.DAT
  // or both, as the flags say.
  virtual void written(bool indiv, bool notes) = 0;
  // How many times the survey has been taken: what was planned under one
  // holds only while no other has been taken since (someone else changed
  // the files).
  virtual std::uint64_t surveys() const = 0;
};

// What the engine tells as it goes, in this order: started; line_read for
// each line up to the 704th, then line_limit if a 705th is read; then
// either refused (nothing was written) or committing (the writes follow).
class AppendReporter {
 public:
  virtual ~AppendReporter() = default;
  // The engine starts on current_rin; nothing is open yet.
  virtual void started() = 0;
  // Line number `count` of the text (from 1) has been read.
  virtual void line_read(double count) = 0;
  // The 705th line was read; this individual's input ends before it.
  virtual void line_limit() = 0;
  // The individual is refused for `why` (never AppendOutcome::extended).
  virtual void refused(AppendOutcome why) = 0;
  // The plan is complete and its writes go out next.
  virtual void committing() = 0;
};

// The RINs that a run takes after st.current_rin, in order, as far as the
// caller knows them (asked once last_rin is set); more than kMostAhead are
// never looked at.
inline constexpr std::size_t kMostAhead = 32;
using UpcomingRins = std::function<std::vector<double>(const state::ProgramState&)>;
// The text file of an upcoming RIN when each individual has a text of its
// own (quillet add --map), as a host path that names it exactly (it is
// opened as it is); without it every individual gets st.text_path.
using UpcomingText = std::function<std::string(double rin)>;

// Appends the text file to the notes of st.current_rin. The new blocks of
// the `upcoming` individuals may go out with this individual's (see
// note_commit.h), each with its text (`text_of`); their own turns then
// write only their links. Reads
// indiv_path, data_dir, text_path, current_rin, target_kind and
// group_stop_rin; sets notes_path, last_rin (the whole records of
// INDIV2.DAT, in a "G" run at most group_stop_rin) and text_line_count.
// First closes what `files` holds of INDIV2.DAT, NOTES2.DAT and the text,
// then leaves the three open there for the caller to close. Throws
// paf::FileError when a file operation fails, NotTextFile for a line
// longer than the reader holds or with a foreign control byte.
AppendOutcome extend_notes(paf::FileSystem& fs, state::OpenFiles& files, state::ProgramState& st,
                           AppendReporter& report, WriteGate& gate,
                           const UpcomingRins& upcoming = {}, const UpcomingText& text_of = {});

// Closes the engine's three files, if open.
void close_engine_files(state::OpenFiles& files);

}  // namespace quillet::import

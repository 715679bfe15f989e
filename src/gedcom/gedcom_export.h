// The GEDCOM 5.5.1 export of a PAF database: the header, one INDI per
// individual (its name from NAME2.DAT in UTF-8, sex, birth and
// christening dates, its families and its notes), one FAM per marriage of
// MARR2.DAT (husband, wife, and the individuals whose parents' marriage it
// is), and the trailer. It reads the open files and writes through an
// Output a piece at a time, so that its memory does not grow with the
// notes; what it holds for the whole database is a few bytes per
// individual and per marriage.
//
// Damage is left out and said, never guessed: the notes of an individual
// that the survey refuses (the chains `quillet check` lists as damaged,
// found as each chain is read: notes_as_read.h) or whose chain breaks, a name entry past the end of
// NAME2.DAT, a reference to a marriage or an individual that is not there, a part of a date that
// GEDCOM cannot hold. Everything else is written whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paf/individual_file.h"
#include "paf/marriage_file.h"
#include "paf/notes_file.h"
#include "paf/notes_survey.h"

namespace quillet::gedcom {

// Where the GEDCOM's bytes go, in order.
class Output {
 public:
  virtual ~Output() = default;
  virtual void write(std::string_view bytes) = 0;
};

// An individual's notes in UTF-8 as exported, one string per line ("" for
// an empty line), with its name's parts.
struct IndividualNotes {
  std::uint32_t rin = 0;
  std::string surname;
  std::string given1;
  std::string given2;
  std::vector<std::string> lines;
};

// Is handed the notes of every individual whose notes were exported.
class NotesReceiver {
 public:
  virtual ~NotesReceiver() = default;
  virtual void take(const IndividualNotes& notes) = 0;
};

struct ExportDatabase {
  paf::IndividualFile& indiv;
  paf::NameFile& names;
  paf::MarriageFile* marriages;  // nullptr: the database has no MARR2.DAT
  paf::NotesFile& notes;
  std::uint32_t individuals;  // RINs 1 to this
  // The notes survey taken before the export, or nullptr: each chain is
  // surveyed as it is read, and the export gives up
  // (ExportReport::needs_survey) when a chain shares a block with notes
  // it has written already.
  const paf::NotesSurvey* survey;
};

struct ExportHeader {
  std::string version;  // of quillet
  std::string date;     // the day of the export in GEDCOM's form, "4 JAN 2027"
};

struct ExportReport {
  std::vector<std::string> left_out;  // "RIN 5: ...", one text per part left out
  std::uint32_t individuals = 0;
  std::uint32_t families = 0;
  std::uint32_t with_notes = 0;  // individuals whose notes were written
  // The database's fault as the survey has it (NotesSurvey::database_fault).
  paf::DatabaseFault database_fault = paf::DatabaseFault::none;
  // Without a survey taken before: what was written is not to be used, and
  // the export is to be made again with the survey taken first.
  bool needs_survey = false;
};

// Writes the whole GEDCOM to `out`, and hands each individual's notes to
// `receiver` when there is one. A failing read or write throws FileError.
ExportReport export_gedcom(ExportDatabase& db, const ExportHeader& header, Output& out,
                           NotesReceiver* receiver);

// A day in GEDCOM's form: "4 JAN 2027". REQUIRES: month 1 to 12.
std::string gedcom_day(int year, int month, int day);

}  // namespace quillet::gedcom

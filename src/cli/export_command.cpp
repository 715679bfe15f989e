// `quillet export DIR --gedcom FILE [--text-dir FOLDER]`: the database as
// a GEDCOM 5.5.1 file (FILE, or standard output for "-") and, if asked,
// the notes as one text file per individual. Reads only, as `quillet
// notes` and `quillet check` do: every data file is opened read-only,
// under the read locks that keep quillet's own writers out
// (read_snapshot.h). PAF itself locks nothing, so the four files' stamps
// are also taken before and after, and an export during which another
// program changed one of them is thrown away, never handed over half old
// and half new.
//
// A GEDCOM file alone is written as the chains are read, each surveyed as
// it goes, so that NOTES2.DAT is read once; should a chain share a block
// with notes written already, the file is thrown away and written again
// after the survey. Standard output and text files cannot be taken back:
// for them the survey comes first.
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/internal/database_files.h"
#include "cli/internal/display_text.h"
#include "cli/internal/read_snapshot.h"
#include "gedcom/gedcom_export.h"
#include "gedcom/note_text_files.h"
#include "gedcom/replacing_file.h"
#include "os/file_error.h"
#include "paf/data_files.h"
#include "paf/dos_path.h"
#include "paf/individual_file.h"
#include "paf/marriage_file.h"
#include "paf/notes_file.h"
#include "paf/notes_survey.h"
#include "paf/record_file.h"

namespace quillet::cli {
namespace {

constexpr std::string_view kWord = "export";

// Today in UTC, in GEDCOM's form.
std::string today() {
  const auto now = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  const std::chrono::year_month_day d{now};
  return gedcom::gedcom_day(static_cast<int>(d.year()), static_cast<int>(unsigned(d.month())),
                            static_cast<int>(unsigned(d.day())));
}

// A path as its folder and its last name ("notes/out.ged": "notes/",
// "out.ged"; "out.ged": "", "out.ged"); nothing when it names no file
// ("", "dir/", "..").
struct Place {
  std::string folder;
  std::string name;
};
std::optional<Place> place_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  Place p;
  p.folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  p.name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (p.name.empty() || p.name == "." || p.name == "..") return std::nullopt;
  return p;
}

class StreamOutput : public gedcom::Output {
 public:
  explicit StreamOutput(std::ostream& out) : out_(out) {}
  void write(std::string_view bytes) override {
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::ostream& out_;
};

class FileOutput : public gedcom::Output {
 public:
  explicit FileOutput(gedcom::ReplacingFile& file) : file_(file) {}
  void write(std::string_view bytes) override { file_.write(bytes); }

 private:
  gedcom::ReplacingFile& file_;
};

struct ExportArgs {
  std::string dir;
  std::string gedcom;  // a path, or "-"
  std::optional<std::string> text_dir;
};

// The command line as its entry in the table splits it (one operand),
// checked for --gedcom.
std::optional<ExportArgs> export_args(const CommandLine& line, CommandIo& io) {
  if (!line.has("--gedcom")) {
    complain(io, kWord, "--gedcom FILE is needed; see quillet export --help");
    return std::nullopt;
  }
  ExportArgs a{line.operands[0], line.options.find("--gedcom")->second, std::nullopt};
  if (line.has("--text-dir")) a.text_dir = line.options.find("--text-dir")->second;
  return a;
}

// Why FILE may not be written: it names no file, or one of the PAF data
// files' names (a GEDCOM in place of NOTES2.DAT would end a database).
std::string refusal_of(const std::string& gedcom) {
  if (gedcom == "-") return {};
  const std::optional<Place> place = place_of(gedcom);
  if (!place) return gedcom + " names no file; name the GEDCOM file to write";
  for (const std::string_view name :
       {paf::kIndivFileName, paf::kNameFileName, paf::kMarrFileName, paf::kNotesFileName}) {
    if (os::same_file_name(place->name, name)) {
      return gedcom + " bears the name of a PAF data file; name the GEDCOM file otherwise";
    }
  }
  return {};
}

// The text files' folder as a path ending in '/', made when it is not
// there (with the modes the umask leaves).
std::string text_folder(os::FileSystem& fs, std::string path) {
  try {
    fs.make_directory(path, 0777);
  } catch (const os::FileError& e) {
    if (e.code() != EEXIST) throw;
  }
  if (path.back() != '/') path += '/';
  return path;
}

class Export {
 public:
  Export(CommandIo& io, const ExportArgs& args) : io_(io), args_(args) {}

  int run() {
    const std::optional<DatabasePaths> paths = find_database(
        io_, kWord, args_.dir, {paf::kIndivFileName, paf::kNameFileName, paf::kNotesFileName});
    if (!paths) return kExitFailed;
    // Under the read locks, as every command that only reads.
    std::optional<ReadSnapshot> snapshot = read_snapshot(io_, kWord, args_.dir, *paths);
    if (!snapshot) return kExitFailed;
    watch(*snapshot->indiv_file);
    watch(*snapshot->notes_file);
    // PAF itself takes no lock: the stamps of all four files are compared
    // at the end as well.
    watch(own(io_.fs, paths->names));
    const bool has_marriages =
        io_.fs.find(paf::host_path(paths->marriages)).kind == os::Found::Kind::file;
    std::optional<paf::MarriageFile> marriages;
    if (has_marriages) {
      marriages = paf::MarriageFile{
          paf::borrow_records(own(io_.fs, paths->marriages), paf::MarriageRecord::kSize)};
      watch(*owned_.back());
    } else {
      complain(io_, kWord, "the folder " + args_.dir + " holds no MARR2.DAT: no families go along");
    }
    paf::IndividualFile& indiv = snapshot->indiv;
    paf::NameFile& names = snapshot->names;
    paf::NotesFile& notes = snapshot->notes;
    const std::optional<std::uint32_t> individuals = individuals_in(io_, kWord, args_.dir, indiv);
    if (!individuals) return kExitFailed;
    std::optional<paf::NotesSurvey> survey;
    if (args_.gedcom == "-" || args_.text_dir) {
      survey = paf::survey_notes(indiv, notes);
      say_database_fault(survey->database_fault());
    }
    const bool surveyed_first = survey.has_value();

    gedcom::ExportDatabase db{indiv, names,        marriages ? &*marriages : nullptr,
                              notes, *individuals, survey ? &*survey : nullptr};
    std::optional<gedcom::NoteTextFiles> texts;
    if (args_.text_dir) texts.emplace(io_.fs, text_folder(io_.fs, *args_.text_dir));
    gedcom::NotesReceiver* receiver = texts ? &*texts : nullptr;
    const gedcom::ExportHeader header{QUILLET_VERSION, today()};
    if (args_.gedcom == "-") {
      StreamOutput out(io_.out);
      report_ = gedcom::export_gedcom(db, header, out, receiver);
      io_.out.flush();
      if (!unchanged()) return changed("the GEDCOM written to standard output is not to be used");
    } else if (const std::optional<int> failed =
                   to_file(db, header, receiver, survey, surveyed_first)) {
      return *failed;
    }
    return finish(texts ? texts->written() : 0);
  }

 private:
  // Writes the GEDCOM file whole under a temporary name and puts it in
  // place; a shared block found on the way has it written again with the
  // survey taken first. The exit status when it failed, nothing when the
  // file is in place.
  std::optional<int> to_file(gedcom::ExportDatabase& db, const gedcom::ExportHeader& header,
                             gedcom::NotesReceiver* receiver,
                             std::optional<paf::NotesSurvey>& survey, bool surveyed_first) {
    const Place place = *place_of(args_.gedcom);
    auto file = std::make_unique<gedcom::ReplacingFile>(io_.fs, place.folder, place.name);
    report_ = export_to(*file, db, header, receiver);
    if (report_.needs_survey) {
      // A shared block: the file is written again, the survey first.
      file->abandon();
      file.reset();
      survey = paf::survey_notes(db.indiv, db.notes);
      db.survey = &*survey;
      file = std::make_unique<gedcom::ReplacingFile>(io_.fs, place.folder, place.name);
      report_ = export_to(*file, db, header, receiver);
    }
    if (!surveyed_first) say_database_fault(report_.database_fault);
    if (!unchanged()) {
      return changed("nothing was exported: " + args_.gedcom + " was left as it was");
    }
    try {
      file->commit();
    } catch (const os::FileError& e) {
      if (!file->in_place()) throw;
      complain(io_, kWord,
               failure_text(e) + "; " + args_.gedcom +
                   " was written whole, but a power loss could still take it back");
      return kExitFailed;
    }
    return std::nullopt;
  }

  // A data file opened read-only, kept open to the end.
  os::File& own(os::FileSystem& fs, const std::string& path) {
    owned_.push_back(paf::open_found(fs, path, os::OpenMode::read_only));
    return *owned_.back();
  }

  void watch(os::File& file) { watched_.push_back({&file, file.stamp()}); }

  static gedcom::ExportReport export_to(gedcom::ReplacingFile& file, gedcom::ExportDatabase& db,
                                        const gedcom::ExportHeader& header,
                                        gedcom::NotesReceiver* receiver) {
    FileOutput out(file);
    return gedcom::export_gedcom(db, header, out, receiver);
  }

  // The faults that keep the database from being written do not keep its
  // notes from being read; they are said all the same.
  void say_database_fault(paf::DatabaseFault fault) {
    switch (fault) {
      case paf::DatabaseFault::header_not_whole:
      case paf::DatabaseFault::header_understates:
        complain(io_, kWord,
                 "the header of NOTES2.DAT in " + args_.dir +
                     " is damaged (quillet check tells how); the notes were read all the same");
        break;
      default: break;
    }
  }

  // Whether no data file changed since it was opened.
  bool unchanged() {
    for (const Watched& d : watched_) {
      if (d.file->stamp() != d.stamp) return false;
    }
    return true;
  }

  int changed(const std::string& what) {
    const std::string texts =
        args_.text_dir ? "; the text files in " + *args_.text_dir + " may be of either moment" : "";
    complain(io_, kWord,
             "another program changed the database in " + args_.dir + " while it was read; " +
                 what + texts + "; export again when that program is done");
    return kExitFailed;
  }

  int finish(std::uint32_t text_files) {
    for (const std::string& line : report_.left_out) complain(io_, kWord, line);
    std::ostream& said = args_.gedcom == "-" ? io_.err : io_.out;
    said << "Exported " << report_.individuals << " individuals, " << report_.families
         << " families and the notes of " << report_.with_notes << " individuals to "
         << (args_.gedcom == "-" ? std::string("standard output") : args_.gedcom);
    if (args_.text_dir) said << ", and " << text_files << " text files to " << *args_.text_dir;
    said << ".\n";
    if (report_.left_out.empty()) return kExitSound;
    said << report_.left_out.size() << (report_.left_out.size() == 1 ? " part was" : " parts were")
         << " left out.\n";
    return kExitProblems;
  }

  CommandIo& io_;
  const ExportArgs& args_;
  // A data file and its stamp when it was opened.
  struct Watched {
    os::File* file;
    os::FileStamp stamp;
  };
  std::vector<std::unique_ptr<os::File>> owned_;
  std::vector<Watched> watched_;
  gedcom::ExportReport report_;
};

// The command on its command line as its entry in the table splits it.
int run_export(const CommandLine& line, CommandIo& io) {
  const std::optional<ExportArgs> args = export_args(line, io);
  if (!args) return kExitFailed;
  if (const std::string refusal = refusal_of(args->gedcom); !refusal.empty()) {
    complain(io, kWord, refusal);
    return kExitFailed;
  }
  try {
    return Export(io, *args).run();
  } catch (const os::FileError& e) {
    io.out.flush();
    const std::string texts =
        args->text_dir ? " (text files already written to " + *args->text_dir + " stay)" : "";
    complain(io, kWord, failure_text(e) + "; no GEDCOM file was written" + texts);
    return kExitFailed;
  }
}

}  // namespace

int export_command(const CommandLine& line, CommandIo& io) { return run_export(line, io); }

}  // namespace quillet::cli

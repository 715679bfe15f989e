// A run named as `quillet log` names it: by its backup folder's name in
// quillet-backups ("000042_2026-12-25_10-41-33Z") or by its sequence
// number ("42"), with the record it kept there. Only a folder this
// program made, with its trusted manifest, counts (backup_folders.h), and
// its record is read as every record is (run_record_file.h).
//
// A run whose lines were taken out by `quillet undo DIR --run ID` is
// known by the undo's own record: its run is described as "undo run "
// followed by the folder's name, a colon and the run it took out. The run
// of `quillet resume` that finishes such an undo cut short says so before
// the colon ("undo run FOLDER, resumed for 4 individuals: RUN"): the run
// taken out may itself have been a resumption, whose description ends in
// the same words.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "backup/record/run_record_file.h"
#include "os/file_system.h"

namespace quillet::backup {

inline constexpr std::string_view kUndoRunPrefix = "undo run ";

// How the record of the undo of the run in `folder` describes it.
std::string undo_run_description(const std::string& folder, const std::string& run);
// The same for the resumption of such an undo, with `left` individuals
// still to do.
std::string resumed_undo_description(const std::string& folder, const std::string& run,
                                     std::size_t left);
// The folder of the run that the run described as `run` took out, when
// it is such an undo (or the resumption of one).
std::optional<std::string> undone_folder(std::string_view run);

// An undo's description read back: the folder and the run it takes out,
// and whether it is a resumption of an undo cut short.
struct UndoOfRun {
  std::string folder;
  std::string run;
  bool resumed = false;
};
std::optional<UndoOfRun> undo_of_run(std::string_view description);

struct NamedRun {
  enum class Outcome {
    found,
    not_found,  // no backup folder of this program's by that name or number
    undone,     // its backup was put back by quillet undo
    half_made,  // a backup cut short before the run wrote anything
    no_record,  // the run wrote no notes, or its record cannot be read
    cut_short,  // its record does not say that it reached its end
    an_undo,    // the run is itself an undo of another run's lines
    taken_out,  // its lines were taken out already, by the run in `by`
  };
  Outcome outcome = Outcome::not_found;
  std::string folder;  // its folder's name
  std::string by;      // taken_out: the folder of the undo that did it
  std::optional<FoundRunRecord> record;
};

// The run `id` of the database in `data_dir` (host path, empty or ending
// in '/'). Throws UntrustedBackups for a quillet-backups or a record that
// someone else controls, FileError when one cannot be read.
NamedRun find_named_run(os::FileSystem& fs, const std::string& data_dir, std::string_view id);

}  // namespace quillet::backup

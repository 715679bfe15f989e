// `quillet log DIR [--run ID] [--rins] [--json]`: the history of the runs
// on a database, newest first, from what they left: each backup folder's
// manifest and run record, and the record a run without a backup leaves
// beside the database. Reads only, and only what this program made
// (backup/run_history.h).
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "backup/backup_folders.h"
#include "backup/named_run.h"
#include "backup/run_history.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/internal/display_text.h"
#include "cli/internal/json_lines.h"
#include "cli/internal/read_snapshot.h"
#include "os/file_error.h"
#include "run/finish_line.h"
#include "unicode/printable.h"

namespace quillet::cli {
namespace {

constexpr std::string_view kWord = "log";

constexpr std::string_view kLooseId = "loose";
constexpr std::string_view kScreensRun = "interactive run";
constexpr std::string_view kAddPrefix = "quillet add ";
// What quillet resume adds to the description of the run it finishes
// ("quillet add T.TXT to RIN 1-9, resumed for 4 individuals").
constexpr std::string_view kResumed = ", resumed for ";

// A run's description without what a resume added to it; an undo of a
// run's lines says it before the run it took out, which may itself have
// been a resumption.
std::string original_run(std::string_view run) {
  if (const std::optional<backup::UndoOfRun> u = backup::undo_of_run(run)) {
    return backup::undo_run_description(u->folder, u->run);
  }
  const std::size_t at = run.find(kResumed);
  return std::string(at == std::string_view::npos ? run : run.substr(0, at));
}

struct LogArgs {
  std::string dir;
  std::optional<std::string> run;
  bool rins = false;
  bool json = false;
};

// The command line as its entry in the table splits it: one operand.
LogArgs parse_args(const CommandLine& line) {
  LogArgs a;
  a.dir = line.operands[0];
  if (line.has("--run")) a.run = line.options.find("--run")->second;
  a.rins = line.has("--rins");
  a.json = line.has("--json");
  return a;
}

// One run as the log tells it.
struct RunView {
  std::string id;
  std::string folder;  // empty: none
  std::string shown;   // where its files are
  std::optional<std::uint64_t> sequence;
  std::string started;
  std::string finished;
  std::string how;     // "screens" or "command"
  std::string run;     // the description, as recorded
  std::string target;  // for whom, as the description says it
  std::string text;    // the text's name, when the description gives it
  std::string text_sha256;
  std::vector<std::uint32_t> rins;  // in the run's order
  std::size_t individuals = 0;      // distinct RINs
  std::string ended;       // "finished", "cut short", "resumed", "undone", "wrote no notes"
  std::string resumed_by;  // a run resumed: the ID of the run that did
  std::string refused;
};

// "quillet add TEXT to TARGET" (and what a resume adds): the text's name
// and the target.
void read_description(RunView& v) {
  const std::string original = original_run(v.run);
  std::string_view d = original;
  if (d.size() != v.run.size()) {
    v.how = "command (quillet resume)";
  } else {
    v.how = v.run == kScreensRun ? "screens" : "command";
  }
  if (!d.starts_with(kAddPrefix)) return;
  d.remove_prefix(kAddPrefix.size());
  const std::size_t to = d.find(" to ");
  if (to == std::string_view::npos) return;
  v.text = std::string(d.substr(0, to));
  v.target = std::string(d.substr(to + 4));
}

std::string ended_of(const backup::LoggedRun& r) {
  if (r.undone) return "undone";
  if (!r.record || !r.record->record) {
    if (!r.refused.empty()) return "not known";
    return r.manifest && !r.manifest->finished.empty() ? "wrote no notes" : "cut short";
  }
  return r.record->record->end == backup::RunEnd::finished ? "finished" : "cut short";
}

RunView view_of(const backup::LoggedRun& r, bool whole) {
  RunView v;
  v.folder = r.folder;
  v.shown = r.shown;
  v.id = r.folder.empty() ? std::string(kLooseId) : r.folder;
  if (!r.folder.empty()) v.sequence = r.sequence;
  if (r.manifest) {
    v.started = r.manifest->started;
    v.finished = r.manifest->finished;
    v.run = r.manifest->run;
  }
  v.refused = r.refused;
  v.ended = ended_of(r);
  if (r.record && r.record->record) {
    const backup::RunOutline& o = *r.record->record;
    if (v.run.empty()) v.run = o.run;
    v.rins = o.rins;
    v.individuals = std::set<std::uint32_t>(o.rins.begin(), o.rins.end()).size();
    if (whole && !o.own_texts() && !o.text_at.empty()) {
      v.text_sha256 = backup::recorded_text_digest(*r.record->file, o.text_at.front());
    }
  }
  read_description(v);
  // The screens' runs are described by no target: their RINs tell it.
  if (v.target.empty() && !v.rins.empty()) v.target = "RIN " + run::rin_ranges(v.rins, ", ");
  return v;
}

// A run cut short that a later run of quillet resume took up: "resumed".
void mark_resumed(std::vector<RunView>& views) {
  for (std::size_t i = views.size(); i-- > 0;) {
    const std::string original = original_run(views[i].run);
    if (original.size() == views[i].run.size()) continue;
    for (std::size_t j = i + 1; j < views.size(); ++j) {  // the older ones
      if (views[j].ended == "cut short" && original_run(views[j].run) == original) {
        views[j].ended = "resumed";
        views[j].resumed_by = views[i].id;
        break;
      }
    }
  }
}

nlohmann::json json_of(const RunView& v, bool with_rins) {
  nlohmann::json j = {{"id", v.id},
                      {"folder", v.folder.empty() ? nlohmann::json() : nlohmann::json(v.folder)},
                      {"sequence", v.sequence ? nlohmann::json(*v.sequence) : nlohmann::json()},
                      {"started", v.started},
                      {"finished", v.finished},
                      {"how", v.how},
                      {"run", v.run},
                      {"target", v.target},
                      {"text", v.text},
                      {"individuals", v.individuals},
                      {"ended", v.ended}};
  if (!v.resumed_by.empty()) j["resumed_by"] = v.resumed_by;
  if (!v.text_sha256.empty()) j["text_sha256"] = v.text_sha256;
  if (with_rins) j["rins"] = v.rins;
  return j;
}

// The texts a run's description and names come from are the user's or
// their files': shown escaped, never as controls.
std::string shown(const std::string& text) { return unicode::printable(text); }

void print_line(CommandIo& io, const RunView& v, bool with_rins) {
  io.out << v.id << "  " << (v.started.empty() ? "-" : v.started) << "  " << v.how;
  if (!v.target.empty()) io.out << ", " << shown(v.target);
  if (!v.text.empty()) io.out << "  " << shown(v.text);
  io.out << "  " << v.individuals << (v.individuals == 1 ? " individual" : " individuals") << "  "
         << v.ended;
  if (!v.resumed_by.empty()) io.out << " (by " << v.resumed_by << ")";
  if (with_rins) io.out << "  RINs " << run::rin_ranges(v.rins, ", ");
  io.out << '\n';
}

void print_whole(CommandIo& io, const RunView& v) {
  io.out << "run: " << v.id << '\n';
  io.out << "started: " << (v.started.empty() ? "not known" : v.started) << '\n';
  if (!v.finished.empty()) io.out << "finished: " << v.finished << '\n';
  io.out << "how: " << v.how << '\n';
  io.out << "run as: " << shown(v.run) << '\n';
  if (!v.text.empty()) io.out << "text: " << shown(v.text) << '\n';
  if (!v.text_sha256.empty()) io.out << "text SHA-256: " << v.text_sha256 << '\n';
  io.out << "individuals: " << v.individuals << '\n';
  io.out << "RINs: " << run::rin_ranges(v.rins, ", ") << '\n';
  io.out << "ended: " << v.ended;
  if (!v.resumed_by.empty()) io.out << ", by run " << v.resumed_by;
  io.out << '\n';
  io.out << "backup: " << (v.folder.empty() ? std::string("none") : backup::shown_dir(v.shown))
         << '\n';
}

// The run `id` names: its folder's name, or its sequence number.
const RunView* run_named(const std::vector<RunView>& views, const std::string& id) {
  std::optional<std::uint64_t> number;
  if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos && id.size() < 19) {
    number = std::stoull(id);
  }
  for (const RunView& v : views) {
    if (v.id == id || (number && v.sequence == number)) return &v;
  }
  return nullptr;
}

int print_log(CommandIo& io, const LogArgs& a, const std::vector<RunView>& views) {
  if (a.run) {
    const RunView* v = run_named(views, *a.run);
    if (!v) {
      complain(io, kWord,
               "there is no run " + *a.run + " in the history of " + a.dir + "; see quillet log " +
                   a.dir);
      return kExitProblems;
    }
    if (a.json) {
      print_json_line(io.out, json_of(*v, true));
    } else {
      print_whole(io, *v);
    }
    return kExitSound;
  }
  for (const RunView& v : views) {
    if (a.json) {
      print_json_line(io.out, json_of(v, a.rins));
    } else {
      print_line(io, v, a.rins);
    }
  }
  return kExitSound;
}

}  // namespace

int log_command(const CommandLine& line, CommandIo& io) {
  const LogArgs a = parse_args(line);
  const DatabasePaths paths = database_paths(a.dir);
  const std::string& data_dir = paths.data_dir;
  try {
    const auto lock = backups_read_lock(io, kWord, a.dir, paths);
    if (!lock) return kExitFailed;
    const backup::RunHistory history = backup::run_history(io.fs, data_dir);
    std::vector<RunView> views;
    int status = kExitSound;
    for (const backup::LoggedRun& r : history.runs) {
      views.push_back(view_of(r, a.run.has_value() || a.json));
      if (!r.refused.empty()) {
        complain(io, kWord, r.refused);
        status = kExitProblems;
      }
    }
    for (const std::string& why : history.refused) {
      complain(io, kWord, why);
      status = kExitProblems;
    }
    mark_resumed(views);
    const int printed = print_log(io, a, views);
    io.out.flush();
    return printed != kExitSound ? printed : status;
  } catch (const os::FileError& e) {
    io.out.flush();
    complain(io, kWord, failure_text(e));
    return kExitFailed;
  }
}

}  // namespace quillet::cli

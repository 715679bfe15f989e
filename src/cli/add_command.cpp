// `quillet add DIR TEXTFILE (--rin N | --rins LIST | --all) [--from N]
// [--yes] [--no-backup] [--dry-run]`, or `quillet add DIR --map FILE ...`:
// what the screens do, without them. The note
// file check runs first, as when a database is chosen on the screens; then
// the note engine runs for each individual in the order the interactive
// run visits them, with the same refusals, so the bytes written are those
// of the interactive run for the same individuals in the same order. A
// backup of both files is made before the first write.
#include <algorithm>
#include <cmath>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <vector>

#include "cli/add_dry_run.h"
#include "cli/add_map.h"
#include "cli/add_progress.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/display_text.h"
#include "cli/interrupt_flag.h"
#include "cli/map_texts.h"
#include "cli/run_backups.h"
#include "notes/database.h"
#include "notes/database_gate.h"
#include "notes/note_file_check.h"
#include "notes/note_run.h"
#include "notes/run_order.h"
#include "notes/text_file.h"
#include "notes/text_warnings.h"
#include "paf/file_error.h"
#include "paf/individual_file.h"
#include "paf/notes_file.h"
#include "paf/record_file.h"
#include "select/name_line.h"
#include "select/rin_list.h"

namespace quillet::cli {
namespace {

constexpr std::string_view kWord = "add";
// Far more entries than any database has individuals; a list that reaches
// it is refused rather than cut.
constexpr std::size_t kListCapacity = 1'000'000;

constexpr std::string_view kHelp =
    "Usage: quillet add DIR TEXTFILE (--rin N | --rins LIST | --all) [--from N]\n"
    "                   [--yes] [--no-backup] [--dry-run]\n"
    "       quillet add DIR --map FILE [--yes] [--no-backup] [--dry-run]\n"
    "\n"
    "Adds the lines of TEXTFILE to the end of the notes of individuals in the\n"
    "PAF database in DIR, as the interactive program does:\n"
    "  --rin N      the individual with RIN N\n"
    "  --rins LIST  the RINs of LIST, written as on the screen (2,4,6,12-20),\n"
    "               without its limit of 200; taken in ascending order, and\n"
    "               the run ends at the first entry equal to the largest\n"
    "  --all        every individual; --from N starts at RIN N (to resume)\n"
    "  --map FILE   a text of its own for each individual: each line of FILE\n"
    "               is a RIN and the path of its text, separated by a comma or\n"
    "               a tab, the path relative to FILE's folder; blank lines and\n"
    "               lines starting with # are skipped, a first line rin,file\n"
    "               is a header. The individuals are taken in FILE's order, in\n"
    "               one run; every RIN and text is checked before anything is\n"
    "               written, and a RIN named twice is refused\n"
    "  --dry-run    write nothing: print, for each individual, the lines as\n"
    "               they would be stored, and what would be refused and why;\n"
    "               the exit status is the one the run would have\n"
    "  --yes        do not ask for confirmation (nor is it asked when\n"
    "               standard input is not a terminal)\n"
    "  --no-backup  make no backup in DIR/quillet-backups/ before writing\n"
    "\n"
    "Before the first write, INDIV2.DAT and NOTES2.DAT are copied into a new\n"
    "folder under DIR/quillet-backups/ (the five latest are kept); quillet\n"
    "undo DIR puts them back. One line is printed per individual extended or\n"
    "refused; on a terminal, a progress bar with the time left. Ctrl-C stops\n"
    "the run between two individuals and says where to go on.\n"
    "\n"
    "Exit status: 0 when every individual named received the text, 1 when\n"
    "some were refused, 2 when nothing was done (a wrong command line, a\n"
    "database or text that cannot be used, the answer no) or a failure\n"
    "stopped the run; 128 plus the signal's number when a signal stopped it\n"
    "(130 for Ctrl-C).\n";

struct AddArgs {
  std::string dir;
  std::string text;
  enum class Target { none, rin, rins, all, map } target = Target::none;
  std::uint32_t rin = 0;
  std::string rins;
  std::string map;
  std::optional<std::uint32_t> from;
  bool yes = false;
  bool backup = true;
  bool dry_run = false;
};

// The value of an option given as "--opt VALUE" or "--opt=VALUE".
bool option_value(std::span<const std::string> args, std::size_t& i, std::string_view name,
                  std::string& value) {
  const std::string& a = args[i];
  if (a == name) {
    if (i + 1 >= args.size()) return false;
    value = args[++i];
    return true;
  }
  if (a.starts_with(std::string(name) + "=")) {
    value = a.substr(name.size() + 1);
    return true;
  }
  return false;
}

constexpr std::string_view kOneTarget = "name one of --rin, --rins, --all and --map";

// Sets the run's target; false when one was named already.
bool set_target(AddArgs& a, AddArgs::Target t) {
  if (a.target != AddArgs::Target::none) return false;
  a.target = t;
  return true;
}

// The option values below take args[i] and, for "--opt VALUE", the one
// after it; each returns why it is refused, empty when it is taken.

std::string take_rins(std::span<const std::string> args, std::size_t& i, AddArgs& a) {
  std::string value;
  if (!option_value(args, i, "--rins", value)) return "--rins needs a list";
  if (!set_target(a, AddArgs::Target::rins)) return std::string(kOneTarget);
  a.rins = value;
  return {};
}

std::string take_rin(std::span<const std::string> args, std::size_t& i, AddArgs& a) {
  std::string value;
  if (!option_value(args, i, "--rin", value)) return "--rin needs a RIN";
  const auto rin = parse_rin(value);
  if (!rin) return "\"" + value + "\" is no RIN";
  if (!set_target(a, AddArgs::Target::rin)) return std::string(kOneTarget);
  a.rin = *rin;
  return {};
}

std::string take_map(std::span<const std::string> args, std::size_t& i, AddArgs& a) {
  std::string value;
  if (!option_value(args, i, "--map", value)) return "--map needs a file";
  if (!set_target(a, AddArgs::Target::map)) return std::string(kOneTarget);
  a.map = value;
  return {};
}

std::string take_from(std::span<const std::string> args, std::size_t& i, AddArgs& a) {
  std::string value;
  if (!option_value(args, i, "--from", value)) return "--from needs a RIN";
  a.from = parse_rin(value);
  if (!a.from) return "\"" + value + "\" is no RIN";
  return {};
}

// Takes args[i] (and the value after it, when it has one) into `a` or
// `positional`; returns why it is refused, empty when it is taken.
std::string take_arg(std::span<const std::string> args, std::size_t& i, AddArgs& a,
                     std::vector<std::string>& positional) {
  const std::string& arg = args[i];
  if (arg == "--all") {
    if (!set_target(a, AddArgs::Target::all)) return std::string(kOneTarget);
  } else if (arg == "--yes" || arg == "-y") {
    a.yes = true;
  } else if (arg == "--no-backup") {
    a.backup = false;
  } else if (arg == "--dry-run") {
    a.dry_run = true;
  } else if (arg.starts_with("--map")) {
    return take_map(args, i, a);
  } else if (arg.starts_with("--rins")) {
    return take_rins(args, i, a);
  } else if (arg.starts_with("--rin")) {
    return take_rin(args, i, a);
  } else if (arg.starts_with("--from")) {
    return take_from(args, i, a);
  } else if (arg.starts_with("-") && arg != "-") {
    return "unknown option " + arg;
  } else {
    positional.push_back(arg);
  }
  return {};
}

std::optional<AddArgs> parse_args(std::span<const std::string> args, CommandIo& io) {
  AddArgs a;
  std::vector<std::string> positional;
  auto fail = [&](const std::string& why) {
    complain(io, kWord, why + "; see quillet add --help");
    return std::nullopt;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string why = take_arg(args, i, a, positional);
    if (!why.empty()) return fail(why);
  }
  if (a.target == AddArgs::Target::map) {
    if (positional.size() != 1)
      return fail("a database directory is needed, and no text beside --map");
    a.dir = positional[0];
    return a;
  }
  if (positional.size() != 2) return fail("a database directory and a text file are needed");
  if (a.target == AddArgs::Target::none) return fail(std::string(kOneTarget));
  if (a.from && a.target != AddArgs::Target::all) return fail("--from goes with --all only");
  a.dir = positional[0];
  a.text = positional[1];
  return a;
}

// The individuals a run visits, in the run's order (the order of the
// interactive run), and what decides that order.
struct RunPlan {
  notes::Target target = notes::Target::none;
  std::vector<notes::Rin> list;  // a group run's sorted entries
  notes::Rin group_stop = 0;
  std::vector<notes::Rin> rins;
  std::vector<std::string> texts;  // the text of rins[i]
  bool own_texts = false;          // a map's: each individual has its own, in the map's order
  std::string what;                // "RIN 12", "7 individuals of the list", ...
};

// The screens' checks of the text file: not empty, and the pre-scan's
// warnings, here told and not asked about. False when it is empty.
bool text_is_usable(CommandIo& io, const std::string& path);

// A map's individuals, each with its own text, checked whole, taken in
// the map's order.
std::optional<RunPlan> plan_map(const AddArgs& a, std::uint32_t count, CommandIo& io) {
  std::optional<MapTargets> map = read_map_targets(io, kWord, a.map, count, a.dir);
  if (!map) return std::nullopt;
  RunPlan p;
  p.target = notes::Target::group;
  p.list = map->rins;
  p.group_stop = *std::max_element(p.list.begin(), p.list.end());
  p.rins = std::move(map->rins);
  p.texts = std::move(map->texts);
  p.own_texts = true;
  p.what = std::to_string(p.rins.size()) + " individuals of the map";
  if (p.rins.size() == 1) p.what = "RIN " + std::to_string(p.rins.front());
  return p;
}

std::optional<RunPlan> plan_run(const AddArgs& a, std::uint32_t count, CommandIo& io) {
  RunPlan p;
  auto not_in = [&](std::uint32_t rin) {
    complain(io, kWord,
             "RIN " + std::to_string(rin) + " is not in " + a.dir + ", which holds " +
                 std::to_string(count) + " individuals");
    return std::nullopt;
  };
  switch (a.target) {
    case AddArgs::Target::rin:
      if (a.rin > count) return not_in(a.rin);
      p.target = notes::Target::single;
      p.rins = {a.rin};
      p.what = "RIN " + std::to_string(a.rin);
      return p;
    case AddArgs::Target::all: {
      const std::uint32_t from = a.from.value_or(1);
      if (from > count) return not_in(from);
      p.target = notes::Target::all;
      p.rins = notes::run_rins({p.target, {}, 0}, from, count);
      p.what = "every individual from RIN " + std::to_string(from) + " to " + std::to_string(count);
      return p;
    }
    case AddArgs::Target::rins: {
      const std::vector<double> entries = select::parse_rin_list(a.rins, kListCapacity);
      if (entries.size() >= kListCapacity) {
        complain(io, kWord, "the list holds too many RINs");
        return std::nullopt;
      }
      // Unlike the screen, which drops them, entries that are no RIN of
      // the database are refused: a command line is checked, not guessed.
      for (double e : entries) {
        if (!(e >= 1 && e == std::floor(e))) {
          complain(io, kWord, "the list \"" + a.rins + "\" holds an entry that is no RIN");
          return std::nullopt;
        }
        if (e > count) return not_in(static_cast<std::uint32_t>(e));
      }
      p.target = notes::Target::group;
      p.list = select::runnable_rins(entries, count);
      p.group_stop = p.list.back();
      // The run stops after the first entry equal to the largest.
      p.rins = notes::run_rins({p.target, p.list, p.group_stop}, p.list.front(), count);
      p.what = std::to_string(p.rins.size()) + " individuals of the list";
      if (p.rins.size() == 1) p.what = "RIN " + std::to_string(p.rins.front());
      return p;
    }
    case AddArgs::Target::map: return plan_map(a, count, io);
    case AddArgs::Target::none: break;
  }
  return std::nullopt;
}

// The run's plan with the text of each individual, once the text (or
// each text of a map) is found usable.
std::optional<RunPlan> prepare_run(const AddArgs& a, std::uint32_t count, CommandIo& io) {
  if (a.target != AddArgs::Target::map && !text_is_usable(io, a.text)) return std::nullopt;
  std::optional<RunPlan> plan = plan_run(a, count, io);
  if (plan && plan->texts.empty()) plan->texts.assign(plan->rins.size(), a.text);
  return plan;
}

// What the engine reports for one individual.
class CommandReporter : public notes::AppendReporter {
 public:
  void reset() { limited = false; }
  void started() override {}
  void line_read(std::uint32_t) override {}
  void line_limit() override { limited = true; }
  void refused(notes::AppendOutcome) override {}
  void committing() override {}

  bool limited = false;
};

std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What the run adds, as its messages name it.
std::string run_text_name(const AddArgs& a) {
  if (a.target == AddArgs::Target::map) return "the texts of " + base_name(a.map);
  return base_name(a.text);
}

bool confirmed(CommandIo& io, const std::string& question) {
  io.err << question << " [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(io.in, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

// The screens' checks of the text file: not empty, and the pre-scan's
// warnings, here told and not asked about. False when it is empty.
bool text_is_usable(CommandIo& io, const std::string& path) {
  auto text = paf::open_found(io.fs, path, paf::OpenMode::read_only);
  const notes::TextWarnings w = notes::text_warnings(*text);
  text->close();
  if (w.length == 0) {
    complain(io, kWord, path + " is empty; there is nothing to add");
    return false;
  }
  if (w.large) {
    complain(io, kWord,
             "warning: " + path + " is " + std::to_string(w.length) +
                 " bytes long; an individual's notes may reach the limit of 704 lines");
  }
  if (w.long_lines) {
    complain(
        io, kWord,
        "warning: " + path + " has lines of more than 80 characters; PAF may not show them well");
  }
  return true;
}

// How far a run has come, for its exit status and for the line that says
// where to start again.
struct RunTally {
  std::uint64_t extended = 0;
  std::uint64_t refused = 0;
  std::optional<std::uint32_t> last_extended;
  std::optional<std::uint32_t> next_rin;  // the individual under way, if any
};

std::string where_to_resume(const AddArgs& a, const RunTally& t) {
  if (a.dry_run) return "nothing was written";
  std::string s = t.last_extended ? "the last RIN whose notes were extended is " +
                                        std::to_string(*t.last_extended)
                                  : std::string("no notes were extended");
  if (!t.next_rin) return s;
  s += "; the next RIN to do is " + std::to_string(*t.next_rin);
  if (a.target == AddArgs::Target::all) {
    s += " (quillet add " + a.dir + " " + a.text + " --all --from " + std::to_string(*t.next_rin) +
         " goes on from there)";
  }
  return s;
}

// Counts and tells how the engine's run for `rin` (`who` on the lines)
// went; true when the outcome stops the run.
bool tell_outcome(CommandIo& io, notes::AppendOutcome outcome, std::uint32_t rin,
                  const std::string& who, bool limited, const std::string& refusal, RunTally& tally,
                  AddProgress& progress) {
  using Outcome = notes::AppendOutcome;
  switch (outcome) {
    case Outcome::extended:
      ++tally.extended;
      tally.last_extended = rin;
      progress.done(who + ": added" + (limited ? ", its first 704 lines only (the limit)" : ""),
                    limited);
      return false;
    case Outcome::rin_not_in_file:
      ++tally.refused;
      progress.done(who + ": refused, it is not in INDIV2.DAT", true);
      return false;
    case Outcome::chain_damaged:
      ++tally.refused;
      progress.done(who + ": refused, its notes are damaged; left unchanged", true);
      return false;
    case Outcome::header_damaged:
    case Outcome::notes_full:
    case Outcome::database_refused:
      progress.finish();
      if (outcome == Outcome::notes_full) {
        complain(io, kWord,
                 "NOTES2.DAT is full: the notes of " + who +
                     " are left unchanged, and the run "
                     "stops");
      } else if (outcome == Outcome::header_damaged) {
        complain(io, kWord, "the header of NOTES2.DAT is damaged; nothing more was added");
      } else {
        complain(io, kWord, refusal);
      }
      return true;
  }
  return false;
}

// The run's exit status: 128 plus the signal's number when a signal
// stopped it; after another stop, 1 when some notes were extended and 2
// when none were; else 1 when someone was refused, 0 when none was.
int exit_status(int interrupted, bool stopped, const RunTally& t) {
  if (interrupted != 0) return 128 + interrupted;
  if (stopped) return t.extended > 0 ? kExitProblems : kExitFailed;
  return t.refused > 0 ? kExitProblems : kExitSound;
}

void tell_backup_folder(CommandIo& io, const RunBackups& guard, const std::string& dir) {
  if (!guard.last_folder().empty()) {
    io.err << "The files as they were before this run are in " << guard.last_folder()
           << "; quillet undo " << dir << " puts them back.\n";
  }
}

// Where the run's text comes from: the one text file, or a map's text
// for each individual.
std::unique_ptr<notes::TextSource> text_source(paf::FileSystem& fs, paf::FoundNames& names,
                                               const AddArgs& a, const RunPlan& plan) {
  if (plan.own_texts) return std::make_unique<MapTexts>(fs, plan.rins, plan.texts);
  return std::make_unique<notes::TextFile>(fs, names, a.text);
}

}  // namespace

int add_command(std::span<const std::string> args, CommandIo& io) {
  if (wants_help(args)) {
    io.out << kHelp;
    return kExitSound;
  }
  const std::optional<AddArgs> a = parse_args(args, io);
  if (!a) return kExitFailed;
  const DatabasePaths paths = database_paths(a->dir);
  const std::string text_name = run_text_name(*a);

  // Described once the run's individuals are known.
  RunBackups guard(io.fs, "", a->backup);
  RunTally tally;
  try {
    // What the run will visit, and the names to show, read before anything
    // is written.
    paf::IndividualFile indiv{
        paf::RecordFile(paf::open_found(io.fs, paths.indiv, paf::OpenMode::read_only),
                        paf::IndividualRecord::kSize)};
    paf::NameFile names{paf::RecordFile(
        paf::open_found(io.fs, paths.names, paf::OpenMode::read_only), paf::NameRecord::kSize)};
    const auto count =
        static_cast<std::uint32_t>(std::floor(paf::individual_count_by_length(indiv)));
    const std::optional<RunPlan> plan = prepare_run(*a, count, io);
    if (!plan) return kExitFailed;
    auto name_of = [&](std::uint32_t rin) {
      return display_name(select::name_line(names, paf::read_individual(indiv, rin).record));
    };
    if (a->dry_run) {
      paf::FoundNames texts_found;
      const std::unique_ptr<notes::TextSource> texts = text_source(io.fs, texts_found, *a, *plan);
      return dry_run(io, kWord, {paths, a->dir, plan->rins, *texts, [&](std::uint32_t rin) {
                                   return "RIN " + std::to_string(rin) + "  " + name_of(rin);
                                 }});
    }
    guard.describe("quillet add " + text_name + " to " + plan->what);
    std::string what = plan->what;
    if (plan->rins.size() == 1) what += " (" + name_of(plan->rins.front()) + ")";

    // One writer per database: the locks are held until the run ends, and
    // the survey taken under them decides whether the database may be
    // written at all.
    const notes::Database db = notes::Database::in(paths.data_dir);
    notes::DatabaseGate gate(io.fs);
    if (const auto refusal = gate.hold(db, /*notes_required=*/true)) {
      complain(
          io, kWord,
          refusal->kind == notes::Refusal::Kind::in_use
              ? "the database in " + a->dir + " is in use by another program; nothing was added"
              : refusal->text);
      return kExitFailed;
    }

    if (!a->yes && io.in_is_terminal &&
        !confirmed(io, "Add " + text_name + " to the notes of " + what + " in " + a->dir + "?")) {
      complain(io, kWord, "nothing was added");
      return kExitFailed;
    }

    // From here on an interrupt stops the run between two individuals.
    const InterruptFlag interrupts;

    // The note file check of a newly chosen database.
    const std::function<void()> backup_first = [&] { guard.before_write(db.data_dir); };
    paf::NotesFile checked = paf::open_notes_file(io.fs, db.notes);
    notes::clear_behind_end_markers(checked, backup_first);
    checked.records.close();
    gate.restamp(nullptr, nullptr);  // this run's own writes

    // What is reserved ahead when the run is left by a failure is taken
    // back as the run goes.
    notes::NoteRun run(io.fs, gate, db, text_source(io.fs, gate.names(), *a, *plan), plan->target,
                       plan->list, plan->group_stop, notes::RunPosition{plan->rins.front(), 2},
                       &guard, nullptr,
                       plan->own_texts ? notes::ListOrder::as_given : notes::ListOrder::sorted);
    CommandReporter reporter;
    AddProgress progress(io.out, plan->rins.size(), io.out_is_terminal);
    bool stopped = false;
    int interrupted = 0;
    for (const notes::Rin rin : plan->rins) {
      tally.next_rin = rin;
      if ((interrupted = interrupts.signal()) != 0) break;
      reporter.reset();
      const std::string who = "RIN " + std::to_string(rin) + "  " + name_of(rin);
      notes::AppendOutcome outcome;
      try {
        outcome = run.extend(rin, reporter);
        run.close_files();
      } catch (const notes::NotTextFile& e) {
        run.close_files();
        progress.finish();
        complain(io, kWord,
                 e.path() + " seems to be no text file (a line too long to hold); " + who +
                     " is left unchanged, and the run stops");
        stopped = true;
        break;
      }
      const std::string refusal = run.refusal() ? run.refusal()->text : std::string();
      stopped = tell_outcome(io, outcome, rin, who, reporter.limited, refusal, tally, progress);
      if (stopped) break;
      tally.next_rin.reset();
      run.next();
    }
    // The last individual's link is not yet durable (the engine syncs it
    // with the next individual's commit): both files are synced before the
    // run is reported done.
    run.finish();
    if (!stopped) progress.finish();
    if (interrupted != 0) {
      complain(io, kWord, std::string("interrupted; ") + where_to_resume(*a, tally));
    }
    guard.run_ended();
    if (!guard.failure().empty()) complain(io, kWord, guard.failure());
    tell_backup_folder(io, guard, a->dir);
    return exit_status(interrupted, stopped, tally);
  } catch (const paf::FileError& e) {
    io.out.flush();
    complain(io, kWord, failure_text(e) + "; " + where_to_resume(*a, tally));
    guard.run_ended();
    tell_backup_folder(io, guard, a->dir);
    return kExitFailed;
  }
}

}  // namespace quillet::cli

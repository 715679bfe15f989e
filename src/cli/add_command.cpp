// `quillet add DIR TEXTFILE (--rin N | --rins LIST | --all) [--from N]
// [--yes] [--no-backup] [--dry-run]`, or `quillet add DIR --map FILE ...`:
// what the screens do, without them. The note
// file check runs first, as when a database is chosen on the screens; then
// the note engine runs for each individual, in RIN order for --all and in
// the order first named for a list (each RIN once), with the same
// refusals, so the bytes written are those of the interactive run for the
// same individuals in the same order. A backup of both files is made
// before the first write.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "backup/record/run_record_file.h"
#include "backup/undo.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/internal/add_dry_run.h"
#include "cli/internal/add_map.h"
#include "cli/internal/add_progress.h"
#include "cli/internal/add_request.h"
#include "cli/internal/database_files.h"
#include "cli/internal/display_text.h"
#include "cli/internal/interrupt_flag.h"
#include "cli/internal/standard_input_text.h"
#include "cli/keep_option.h"
#include "notes/database.h"
#include "notes/database_gate.h"
#include "notes/run_order.h"
#include "notes/text_file.h"
#include "os/file_error.h"
#include "paf/data_files.h"
#include "paf/individual_file.h"
#include "paf/record_file.h"
#include "run/finish_line.h"
#include "run/map_texts.h"
#include "run/run.h"
#include "run/run_backups.h"
#include "run/text_as_read.h"
#include "run/write_refusal.h"
#include "select/name_line.h"
#include "text/character_loss.h"
#include "text/read_text.h"
#include "text/text_warnings.h"
#include "unicode/printable.h"

namespace quillet::cli {
namespace {

constexpr std::string_view kWord = "add";
// The word of the messages of a run that finishes one cut short.
constexpr std::string_view kResumeWord = "resume";
using AddArgs = AddRequest;

constexpr std::string_view kOneTarget = "name one of --rin, --rins, --all and --map";

// The RIN an option names; nothing, with `why` set, for any other text.
std::optional<std::uint32_t> rin_option(const CommandLine& line, std::string_view name,
                                        std::string& why) {
  const std::string& value = line.options.find(name)->second;
  const auto rin = parse_rin(value);
  if (!rin) why = "\"" + value + "\" is no RIN";
  return rin;
}

// The text's encoding that --encoding names; nothing, with `why` set, for
// any other name.
std::optional<text::TextEncoding> encoding_option(const CommandLine& line, std::string& why) {
  const std::string& value = line.options.find("--encoding")->second;
  const auto encoding = text::parse_text_encoding(value);
  if (!encoding)
    why = "\"" + value + "\" is no encoding: name utf-8, utf-16, windows-1252 or cp437";
  return encoding;
}

// True when the command line's operands and targets make a run; else
// false, with `why` set.
bool why_not_a_run(const CommandLine& line, std::string& why) {
  const int targets = int{line.has("--rin")} + int{line.has("--rins")} + int{line.has("--all")} +
                      int{line.has("--map")};
  const std::size_t operands = line.has("--map") ? 1 : 2;
  if (line.operands.size() != operands) {
    why = operands == 1 ? "a database directory is needed, and no text beside --map"
                        : "a database directory and a text file are needed";
  } else if (targets != 1) {
    why = kOneTarget;
  } else if (line.has("--from") && !line.has("--all")) {
    why = "--from goes with --all only";
  }
  return why.empty();
}

// How many backups a run with one keeps, into `a`; false, with `why` set,
// for a value that is none, or --keep without a backup.
bool read_keep(const CommandLine& line, const char* keep_variable, AddArgs& a, std::string& why) {
  if (!a.backup) {
    if (!line.has(kKeepOption.name)) return true;
    why = "--keep goes with a backup, not with --no-backup";
    return false;
  }
  const std::optional<backup::Keep> keep = backups_to_keep(line, keep_variable, why);
  if (!keep) return false;
  a.keep = *keep;
  return true;
}

// The command line's meaning; nothing, with `why` set, when it has none.
std::optional<AddArgs> read_args(const CommandLine& line, const char* keep_variable,
                                 std::string& why) {
  if (!why_not_a_run(line, why)) return std::nullopt;
  AddArgs a;
  a.dir = line.operands[0];
  if (!line.has("--map")) a.text = line.operands[1];
  a.yes = line.has("--yes");
  a.backup = !line.has("--no-backup");
  if (!read_keep(line, keep_variable, a, why)) return std::nullopt;
  a.dry_run = line.has("--dry-run");
  if (line.has("--map")) {
    a.target = AddArgs::Target::map;
    a.map = line.options.find("--map")->second;
  }
  if (line.has("--all")) a.target = AddArgs::Target::all;
  if (line.has("--from")) {
    a.from = rin_option(line, "--from", why);
    if (!a.from) return std::nullopt;
  }
  if (line.has("--rin")) {
    a.target = AddArgs::Target::rin;
    const auto rin = rin_option(line, "--rin", why);
    if (!rin) return std::nullopt;
    a.rin = *rin;
  }
  if (line.has("--encoding")) {
    const auto encoding = encoding_option(line, why);
    if (!encoding) return std::nullopt;
    a.encoding = *encoding;
  }
  if (line.has("--rins")) {
    a.target = AddArgs::Target::rins;
    auto list = parse_rin_list_strictly(line.options.find("--rins")->second, why);
    if (!list) return std::nullopt;
    a.rins = std::move(*list);
  }
  return a;
}

std::optional<AddArgs> parse_args(const CommandLine& line, CommandIo& io) {
  std::string why;
  std::optional<AddArgs> a = read_args(line, io.keep_variable, why);
  if (!a) refuse_command_line(io, kWord, why);
  return a;
}

// The individuals a run visits, in the run's order (for --all, the order
// of the interactive run; for --rins, each RIN once in the order first
// named), and what decides that order.
struct RunPlan {
  notes::Target target = notes::Target::none;
  std::vector<notes::Rin> list;  // a group run's entries, in the run's order
  notes::Rin group_stop = 0;
  std::vector<notes::Rin> rins;
  std::vector<std::string> texts;                    // the text of rins[i]
  std::vector<std::string> written;                  // a map's: the text of rins[i] as it names it
  bool own_texts = false;                            // a map's: each individual has its own
  std::shared_ptr<const run::CheckedTexts> checked;  // a map's texts as its check read them
  std::string what;                                  // "RIN 12", "7 individuals of the list", ...
};

// A map's individuals, each with its own text, checked whole, taken in
// the map's order.
std::optional<RunPlan> plan_map(const AddArgs& a, std::uint32_t count, CommandIo& io) {
  std::optional<MapTargets> map = read_map_targets(io, kWord, a.map, count, a.dir, a.encoding);
  if (!map) return std::nullopt;
  RunPlan p;
  p.target = notes::Target::group;
  p.list = map->rins;
  p.group_stop = notes::kWholeList;
  p.rins = std::move(map->rins);
  p.texts = std::move(map->texts);
  p.written = std::move(map->written);
  p.checked = std::move(map->checked);
  p.own_texts = true;
  p.what = std::to_string(p.rins.size()) + " individuals of the map";
  if (p.rins.size() == 1) p.what = "RIN " + std::to_string(p.rins.front());
  return p;
}

// The individuals a resumed run still has to do, in the order of the run
// it finishes.
std::optional<RunPlan> plan_resumed(const run::ResumedRun& r, std::uint32_t count, CommandIo& io,
                                    const std::string& dir) {
  for (const std::uint32_t rin : r.rins) {
    if (rin > count) {
      complain(io, kResumeWord,
               "RIN " + std::to_string(rin) + " is not in " + dir + ", which holds " +
                   std::to_string(count) + " individuals; nothing was resumed");
      return std::nullopt;
    }
  }
  RunPlan p;
  p.target = notes::Target::group;
  p.list = r.rins;
  p.group_stop = notes::kWholeList;
  p.rins = notes::run_rins({p.target, p.list, p.group_stop}, p.list.front(), count);
  p.own_texts = r.own_texts;
  p.what = std::to_string(p.rins.size()) + " individuals";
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
      // Unlike the screen, which drops them, RINs past the database are
      // refused, and each RIN is given the text once, in the order first
      // named: a command line is checked, not guessed.
      const std::vector<std::uint32_t>& list = a.rins.rins;
      for (const std::uint32_t rin : list) {
        if (rin > count) return not_in(rin);
      }
      if (!a.rins.repeated.empty()) {
        complain(io, kWord,
                 "RINs named more than once are given the text once: " +
                     run::rin_ranges(a.rins.repeated, ", "));
      }
      p.target = notes::Target::group;
      p.list = list;
      p.group_stop = notes::kWholeList;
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

// What the engine reports for one individual.
// (the run's turn tells whether the text was cut at the line limit).
class CommandReporter : public notes::AppendReporter {
 public:
  void started() override {}
  void line_read(std::uint32_t) override {}
  void line_limit() override {}
  void refused(notes::AppendOutcome) override {}
  void committing() override {}
};

std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What the run adds, as its messages name it.
std::string run_text_name(const AddArgs& a) {
  if (a.target == AddArgs::Target::map) return "the texts of " + base_name(a.map);
  if (is_standard_input(a.text)) return kStandardInputName;
  return base_name(a.text);
}

bool confirmed(CommandIo& io, const std::string& question) {
  io.err << unicode::printable(question) << " [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(io.in, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

// The screens' checks of the text file: a text that can be added, and
// the pre-scan's warnings, here told and not asked about. The text is
// read once, here, for the whole run; nothing when it is refused.
std::optional<text::RunText> usable_text(CommandIo& io, const AddArgs& a) {
  std::optional<text::RunText> text;
  const bool piped = is_standard_input(a.text);
  const std::string named = piped ? kStandardInputName : a.text;
  if (piped && !a.yes && !a.dry_run) {
    complain(io, kWord,
             "the text comes from standard input, which cannot then answer whether to go on: "
             "give --yes (or --dry-run); nothing was added");
    return std::nullopt;
  }
  try {
    paf::FoundNames found;
    text = piped ? read_standard_input(io.in, a.encoding)
                 : text::read_text_file(io.fs, found, a.text, a.encoding);
  } catch (const text::NotTextFile& e) {
    complain(io, kWord, named + " " + e.detail() + "; nothing was added");
    return std::nullopt;
  } catch (const os::FileError& e) {
    if (e.code() != ENOENT) throw;
    complain(io, kWord, "there is no file " + a.text);
    return std::nullopt;
  }
  const text::TextWarnings w = text::text_warnings(*text);
  if (w.large) {
    complain(io, kWord,
             "warning: " + named + " is " + std::to_string(w.length) +
                 " bytes long; only its first 704 lines are added to an individual");
  }
  if (w.long_lines) {
    complain(
        io, kWord,
        "warning: " + named + " has lines of more than 80 characters; PAF may not show them well");
  }
  // Notes hold plain ASCII: every character that is dropped or folded on
  // the way in is said, before anything is written.
  for (const std::string& line : text::character_loss_lines(text::character_loss(*text),
                                                            a.dry_run ? "would be" : "will be")) {
    complain(io, kWord, "warning: " + named + ": " + line);
  }
  return text;
}

// How far a run has come (run/tally.h), and the individual under way,
// for the line that says where to start again.
struct RunTally : run::Tally {
  std::optional<std::uint32_t> next_rin;  // the individual under way, if any
};

// "3 individuals received the text; 1 was refused", as a terminal's
// run ends.
std::string tally_text(const RunTally& t) {
  std::string s = std::to_string(t.extended) + (t.extended == 1 ? " individual received the text"
                                                                : " individuals received the text");
  if (t.limited > 0) s += " (" + std::to_string(t.limited) + " its first 704 lines only)";
  if (t.refused > 0)
    s += "; " + std::to_string(t.refused) + (t.refused == 1 ? " was" : " were") + " refused";
  return s;
}

// Where the run stands, and, when it stopped short with a record of
// itself, the command that finishes it.
std::string where_to_resume(const AddArgs& a, const RunTally& t, bool recorded, bool resumed) {
  if (a.dry_run) return "nothing was written";
  std::string s = t.last_extended ? "the last RIN whose notes were extended is " +
                                        std::to_string(*t.last_extended)
                                  : std::string("no notes were extended");
  if (!t.next_rin) return s;
  s += "; the next RIN to do is " + std::to_string(*t.next_rin);
  // A resumed run goes on from its record again, with the texts recorded.
  if (resumed) {
    return s + " (quillet resume " + unicode::shell_path(a.dir) + " " +
           (recorded ? "goes on from there)" : "finishes the run)");
  }
  if (is_standard_input(a.text) && a.target != AddArgs::Target::map) {
    // What came on standard input is gone: only the record has it.
    if (recorded) s += " (quillet resume " + unicode::shell_path(a.dir) + " goes on from there)";
    return s;
  }
  // The command to go on reads the text as this one did.
  std::string command =
      "quillet add " + unicode::shell_path(a.dir) + " " + unicode::shell_path(a.text);
  if (a.encoding != text::TextEncoding::automatic) {
    command += " --encoding " + std::string(text::text_encoding_name(a.encoding));
  }
  // With a record of the run, resume goes on with the text as this run
  // read it; the command that names the rest reads the text file anew.
  const std::string resume =
      recorded ? "quillet resume " + unicode::shell_path(a.dir) + " goes on from there; " : "";
  if (a.target == AddArgs::Target::all) {
    const notes::Rin next[] = {*t.next_rin};
    s += " (" + resume + run::finish_command(command, notes::Target::all, next) +
         (recorded ? " does the rest)" : " goes on from there)");
  } else if (a.target == AddArgs::Target::rins) {
    const std::vector<std::uint32_t>& rins = a.rins.rins;
    const auto next = std::find(rins.begin(), rins.end(), *t.next_rin);
    s += " (" + resume + run::finish_command(command, notes::Target::group, {next, rins.end()}) +
         " does the rest)";
  } else if (a.target == AddArgs::Target::map && recorded) {
    // Each text as this run read it: the map's files are not read anew.
    s += " (quillet resume " + unicode::shell_path(a.dir) + " goes on from there)";
  }
  return s;
}

// Tells how the turn of `who` went; true when it stops the run.
bool tell_outcome(CommandIo& io, std::string_view word, const run::Turn& turn,
                  const std::string& who, const std::string& refusal, AddProgress& progress) {
  using Outcome = notes::AppendOutcome;
  switch (turn.outcome) {
    case Outcome::extended:
      progress.done(
          who + ": added" + (turn.limited ? ", its first 704 lines only (the limit)" : ""),
          turn.limited);
      return false;
    case Outcome::rin_not_in_file:
      progress.done(who + ": refused, it is not in INDIV2.DAT", true);
      return false;
    case Outcome::chain_damaged:
      progress.done(who + ": refused, its notes are damaged; left unchanged", true);
      return false;
    case Outcome::header_damaged:
      progress.finish();
      complain(io, word, "the header of NOTES2.DAT is damaged; nothing more was added");
      return true;
    case Outcome::notes_full:
      progress.finish();
      complain(io, word,
               "NOTES2.DAT is full: the notes of " + who +
                   " are left unchanged, and the run "
                   "stops");
      return true;
    case Outcome::database_refused:
      progress.finish();
      complain(io, word, refusal);
      return true;
  }
  return false;
}

// A text cut short is told at the end too, where it cannot scroll away.
void tell_line_limit(CommandIo& io, std::string_view word, const RunTally& t) {
  if (t.limited == 0) return;
  complain(io, word,
           "the text was cut at the limit of 704 lines: only its first 704 lines were added to " +
               (t.limited == 1 ? std::string("the notes of 1 individual")
                               : "the notes of " + std::to_string(t.limited) + " individuals"));
}

// Where the backup is and whether undo can use it. False when the run
// could not record how it left the files: undo will refuse that backup.
bool tell_backup_folder(CommandIo& io, std::string_view word, const run::RunBackups& guard,
                        const std::string& dir) {
  if (!guard.failure().empty()) {
    // In the words the screens use.
    complain(io, word, guard.failure());
    return false;
  }
  if (!guard.last_folder().empty()) {
    io.err << "The files as they were before this run are in "
           << unicode::printable(guard.last_folder()) << "; quillet undo "
           << unicode::shell_path(dir) << " puts them back.\n";
  }
  return true;
}

// The run's plan, with its one text read once and checked before anything
// else is asked (a map's texts are each checked with the map).
// A resumed run's texts are as recorded, told of when they were first
// read.
std::optional<RunPlan> prepare_run(CommandIo& io, const AddArgs& a, std::uint32_t count,
                                   const run::ResumedRun* resumed,
                                   std::optional<text::RunText>& text) {
  if (resumed) return plan_resumed(*resumed, count, io, a.dir);
  if (a.target != AddArgs::Target::map) {
    text = usable_text(io, a);
    if (!text) return std::nullopt;
  }
  return plan_run(a, count, io);
}

// Where the run's text comes from: the one text file, or a map's text
// for each individual (from the run's record once `recorded` holds it);
// a resumed run's, as recorded.
std::unique_ptr<notes::TextSource> text_source(
    os::FileSystem& fs, const AddArgs& a, const RunPlan& plan,
    const std::optional<text::RunText>& text, const run::ResumedRun* resumed,
    std::shared_ptr<const run::RecordedTexts> recorded = nullptr) {
  if (resumed) return resumed->texts();
  if (plan.own_texts) {
    return std::make_unique<run::MapTexts>(fs, plan.rins, plan.texts, a.encoding, plan.checked,
                                           std::move(recorded));
  }
  return std::make_unique<notes::TextFile>(is_standard_input(a.text) ? kStandardInputName : a.text,
                                           *text);
}

// The latest run on the database was cut short: said before this run
// goes on, which then takes its place as the latest.
void tell_cut_short(CommandIo& io, const DatabasePaths& paths, const std::string& dir,
                    const run::ResumedRun* resumed, bool dry) {
  if (resumed) return;  // the run that finishes it
  try {
    if (!backup::cut_short(backup::latest_run_record(io.fs, paths.data_dir))) return;
  } catch (const backup::UntrustedBackups& e) {
    // Nothing is read from it; this run's own record takes its place.
    complain(io, kWord, "warning: " + e.message() + "; this run's record takes its place");
    return;
  } catch (const backup::DamagedRunRecord& e) {
    complain(io, kWord, "warning: " + e.message() + "; this run's record takes its place");
    return;
  }
  const std::string quoted = unicode::shell_path(dir);
  complain(io, kWord,
           "the latest run on " + quoted + " was cut short; quillet resume " + quoted +
               " finishes it, and a new run " + (dry ? "would take" : "now takes") +
               " its place as the one to resume");
}

// What the confirmation names: the run's individuals, and the name of a
// single one.
std::string asked_what(const RunPlan& plan,
                       const std::function<std::string(std::uint32_t)>& name_of) {
  if (plan.rins.size() != 1) return plan.what;
  return plan.what + " (" + name_of(plan.rins.front()) + ")";
}

// The text of each of a map's individuals, as the planner takes it, for
// the run's record: as the check kept it, or read afresh, as the run
// takes each at its turn (map_texts.h). A text that is no longer text is
// not recorded, and the run writes nothing.
run::RunRecorder::OwnTexts own_texts(os::FileSystem& fs, const AddArgs& a, const RunPlan& plan,
                                     const run::ResumedRun* resumed) {
  std::function<std::unique_ptr<notes::TextSource>()> make = [&fs, &a, &plan] {
    return std::make_unique<run::MapTexts>(fs, plan.rins, plan.texts, a.encoding, plan.checked);
  };
  if (resumed) make = resumed->texts;
  return [make = std::move(make)](const std::vector<std::uint32_t>& run,
                                  const backup::RunRecordWriter::EachText& each) {
    const std::unique_ptr<notes::TextSource> text = make();
    notes::TextSource& source = *text;
    for (const std::uint32_t rin : run) {
      run::TextAsRead read = run::read_as_run(source, rin, true);
      if (!read.not_text.empty()) {
        throw os::FileError(os::FileOp::read, source.name(), 0,
                            "it " + read.not_text + " (line " + std::to_string(read.bad_line) +
                                "), so the run's record could not be made");
      }
      each({std::move(read.lines), read.cut});
    }
  };
}

// The dry run of the run planned, refused as the run would be by a run
// cut short before it; returns the run's exit status.
int preview(CommandIo& io, const AddArgs& a, const DatabasePaths& paths, const RunPlan& plan,
            const std::optional<text::RunText>& text,
            const std::function<std::string(std::uint32_t)>& name_of) {
  tell_cut_short(io, paths, a.dir, nullptr, /*dry=*/true);
  const std::unique_ptr<notes::TextSource> texts = text_source(io.fs, a, plan, text, nullptr);
  // A map's individuals each have a text of their own: each line names it.
  std::map<std::uint32_t, std::string> text_of;
  if (plan.own_texts) {
    for (std::size_t i = 0; i < plan.rins.size() && i < plan.written.size(); ++i) {
      text_of.emplace(plan.rins[i], plan.written[i]);
    }
  }
  return dry_run(io, kWord, {paths, a.dir, plan.rins, *texts, [&](std::uint32_t rin) {
                               std::string who = "RIN " + std::to_string(rin) + "  " + name_of(rin);
                               if (const auto t = text_of.find(rin); t != text_of.end()) {
                                 who += " (" + unicode::printable(t->second) + ")";
                               }
                               return who;
                             }});
}

// The word of the run's messages: a resumed run speaks as resume.
std::string_view run_word(const run::ResumedRun* resumed) { return resumed ? kResumeWord : kWord; }

// The run as its manifest and its record name it: a resumed run as the
// run it finishes was recorded.
std::string run_description(const run::ResumedRun* resumed, const std::string& text_name,
                            const RunPlan& plan) {
  return resumed ? resumed->described : "quillet add " + text_name + " to " + plan.what;
}

// The gate of the run: a resumed run's, held since its resume's decision,
// or a gate of its own in `own`.
notes::DatabaseGate& run_gate(const run::ResumedRun* resumed,
                              std::optional<notes::DatabaseGate>& own, os::FileSystem& fs) {
  return resumed ? resumed->gate : own.emplace(fs);
}

// Why the run may not write: for a run of its own, as for any writer; for
// a resumed one, the gate its resume holds refuses only a file replaced
// since its decision, or a survey that refuses the database.
std::string why_not_run(CommandIo& io, run::Run& r, notes::DatabaseGate& gate,
                        const notes::Database& db, const AddArgs& a,
                        const run::ResumedRun* resumed) {
  if (!resumed) return run::why_not_written(io.fs, r, db, a.dir, "nothing was added");
  const std::optional<notes::Refusal> refusal = gate.check(db, nullptr, nullptr);
  return refusal ? refusal->text : std::string();
}

// The engine's turn of `rin` (`who` on the lines); nothing when its text
// stops the run, which is told: a text that is no text, or a map's text
// changed since the map was checked.
std::optional<run::Turn> take_turn(CommandIo& io, const AddArgs& a, const run::ResumedRun* resumed,
                                   run::Run& run, notes::Rin rin, const std::string& who,
                                   CommandReporter& reporter, AddProgress& progress,
                                   const RunTally& tally, const run::RunBackups& guard) {
  const std::string_view word = run_word(resumed);
  try {
    const run::Turn turn = run.turn(rin, reporter);
    run.close_files();
    return turn;
  } catch (const text::NotTextFile& e) {
    run.close_files();
    progress.finish();
    complain(io, word,
             e.path() + " " + e.detail() + "; " + who + " is left unchanged, and the run stops");
  } catch (const run::TextChanged& e) {
    // Given as it is now, the text would not be the one the individuals
    // before got, nor the one the run's record holds for those after.
    run.close_files();
    progress.finish();
    const std::string again = guard.recorded()
                                  ? where_to_resume(a, tally, true, resumed != nullptr)
                                  : "nothing was added; quillet add " + unicode::shell_path(a.dir) +
                                        " --map " + unicode::shell_path(a.map) +
                                        " checks the map again and adds the texts as they are now";
    complain(io, word,
             e.path() + " changed since the map was checked; " + who +
                 " is left unchanged, and the run stops; " + again);
  }
  return std::nullopt;
}

}  // namespace

int add_command(const CommandLine& line, CommandIo& io) {
  const std::optional<AddArgs> a = parse_args(line, io);
  if (!a) return kExitFailed;
  return run_add(*a, io, nullptr);
}

int run_add(const AddRequest& a, CommandIo& io, const run::ResumedRun* resumed) {
  const std::string_view word = run_word(resumed);
  const std::string text_name = run_text_name(a);

  // Described once the run's individuals are known.
  run::RunBackups guard(io.fs, "", a.backup);
  guard.keep(a.keep);
  RunTally tally;
  try {
    const std::optional<DatabasePaths> found = find_database(
        io, word, a.dir, {paf::kIndivFileName, paf::kNameFileName, paf::kNotesFileName});
    if (!found) return kExitFailed;
    const DatabasePaths& paths = *found;
    // What the run will visit, and the names to show, read before anything
    // is written.
    paf::IndividualFile indiv{
        paf::RecordFile(paf::open_found(io.fs, paths.indiv, os::OpenMode::read_only),
                        paf::IndividualRecord::kSize)};
    paf::NameFile names{paf::RecordFile(
        paf::open_found(io.fs, paths.names, os::OpenMode::read_only), paf::NameRecord::kSize)};
    const std::optional<std::uint32_t> individuals = individuals_in(io, word, a.dir, indiv);
    if (!individuals) return kExitFailed;
    const std::uint32_t count = *individuals;
    std::optional<text::RunText> text;
    const std::optional<RunPlan> plan = prepare_run(io, a, count, resumed, text);
    if (!plan) return kExitFailed;
    auto name_of = [&](std::uint32_t rin) {
      return display_name(select::name_line(names, paf::read_individual(indiv, rin).record));
    };
    if (a.dry_run) return preview(io, a, paths, *plan, text, name_of);
    guard.describe(run_description(resumed, text_name, *plan));
    const std::string what = asked_what(*plan, name_of);

    // One writer per database: the locks are held until the run ends (a
    // resumed run's from its resume's decision on), and the survey taken
    // under them decides whether the database may be written at all.
    const notes::Database db = notes::Database::in(paths.data_dir);
    std::optional<notes::DatabaseGate> own_gate;
    notes::DatabaseGate& gate = run_gate(resumed, own_gate, io.fs);
    run::Run run(io.fs, gate, &guard, tally);
    if (const std::string why = why_not_run(io, run, gate, db, a, resumed); !why.empty()) {
      complain(io, word, why);
      return kExitFailed;
    }
    tell_cut_short(io, paths, a.dir, resumed, /*dry=*/false);
    // A map run's turns take each text from the record once it is made.
    const auto record_texts = std::make_shared<run::RecordedTexts>();
    if (plan->own_texts) {
      guard.record_own_texts(own_texts(io.fs, a, *plan, resumed), record_texts);
    }

    if (!a.yes && io.in_is_terminal &&
        !confirmed(io, "Add " + text_name + " to the notes of " + what + " in " + a.dir + "?")) {
      complain(io, word, "nothing was added");
      return kExitFailed;
    }

    // From here on an interrupt stops the run between two individuals.
    const InterruptFlag interrupts;

    // The note file check of a newly chosen database.
    run.check_note_file(db);

    // What is reserved ahead when the run is left by a failure is taken
    // back as the run goes.
    run.start(
        db, text_source(io.fs, a, *plan, text, resumed, record_texts),
        {plan->target, plan->list, plan->group_stop, notes::RunPosition{plan->rins.front(), 2}},
        nullptr);
    CommandReporter reporter;
    AddProgress progress(io.out, plan->rins.size(), io.out_is_terminal, io.out_columns);
    bool stopped = false;
    int interrupted = 0;
    for (const notes::Rin rin : plan->rins) {
      tally.next_rin = rin;
      if ((interrupted = interrupts.signal()) != 0) break;
      const std::string who = "RIN " + std::to_string(rin) + "  " + name_of(rin);
      const std::optional<run::Turn> turn =
          take_turn(io, a, resumed, run, rin, who, reporter, progress, tally, guard);
      if (!turn) {
        stopped = true;
        break;
      }
      const std::string refusal =
          run.engine().refusal() ? run.engine().refusal()->text : std::string();
      stopped = tell_outcome(io, word, *turn, who, refusal, progress);
      if (stopped) break;
      tally.next_rin.reset();
      run.engine().next();
    }
    // The last individual's link is not yet durable (the engine syncs it
    // with the next individual's commit): both files are synced before the
    // run is reported done.
    run.finish(!stopped && interrupted == 0);
    if (!stopped) progress.finish();
    // On a terminal the bar stands for the lines a pipe gets: the count
    // is said in words as well.
    if (io.out_is_terminal) io.out << tally_text(tally) << '\n';
    if (interrupted != 0) {
      complain(io, word,
               std::string("interrupted; ") +
                   where_to_resume(a, tally, guard.recorded(), resumed != nullptr));
    }
    tell_line_limit(io, word, tally);
    run.close();
    const bool recorded = tell_backup_folder(io, word, guard, a.dir);
    const int status = run::exit_status(tally, stopped, interrupted);
    return status == kExitSound && !recorded ? kExitProblems : status;
  } catch (const os::FileError& e) {
    io.out.flush();
    complain(
        io, word,
        failure_text(e) + "; " + where_to_resume(a, tally, guard.recorded(), resumed != nullptr));
    guard.run_ended();
    tell_backup_folder(io, word, guard, a.dir);
    return kExitFailed;
  }
}

}  // namespace quillet::cli

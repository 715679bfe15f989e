// One run's lines taken out, individual by individual: each one planned on
// the files as they are now and committed by the engine's commit, after
// the backup and with the record of what it is about to write, so that a
// kill or a failure at any point leaves each individual as before or as
// after and `quillet undo DIR` can put the whole run back.
#include "cli/internal/run_removal.h"

#include <cerrno>
#include <map>
#include <optional>

#include "backup/named_run.h"
#include "backup/record/run_record_file.h"
#include "backup/record/run_record_reader.h"
#include "cli/internal/display_text.h"
#include "notes/database.h"
#include "notes/database_gate.h"
#include "notes/lines_removal.h"
#include "notes/note_commit.h"
#include "notes/run_files.h"
#include "os/file_error.h"
#include "paf/individual_file.h"
#include "paf/notes_file.h"
#include "paf/record_file.h"
#include "run/run_backups.h"
#include "run/write_refusal.h"
#include "unicode/printable.h"

namespace quillet::cli {
namespace {

using What = RunRemoval::Individual::What;

// An individual that the run gave lines to: the link of its first turn,
// and the text of each of its turns in the run's order (by its place
// among the record's texts: one text is held once, not per individual).
struct Target {
  std::uint32_t rin = 0;
  backup::RecordedLink link;
  std::uint64_t next_free = 0;  // of its first turn: the first block it could take
  std::vector<std::uint32_t> texts;
};

// The turns whose lines the run left in the files: every one of a run
// that finished, those before where it stopped cleanly.
std::vector<Target> targets_of(os::File& file, const backup::RunOutline& o) {
  std::vector<Target> out;
  std::map<std::uint32_t, std::size_t> at;
  for (std::size_t g = 0; g < o.groups(); ++g) {
    const backup::RecordedGroup group = backup::read_recorded_group(file, o, g);
    for (const backup::RecordedTurn& t : group.turns) {
      if (o.end == backup::RunEnd::stopped && t.position >= o.stopped_at) continue;
      const auto [it, fresh] = at.emplace(t.rin, out.size());
      if (fresh) out.push_back({t.rin, t.link, t.next_free_before, {}});
      out[it->second].texts.push_back(o.own_texts() ? o.text_of[t.position] : 0);
    }
  }
  return out;
}

// The record's texts, each read when first wanted; a run of own texts
// keeps only the latest one read.
class RecordTexts {
 public:
  RecordTexts(os::File& file, const backup::RunOutline& o) : file_(file), outline_(o) {}
  std::vector<std::vector<std::string>> of(const Target& t) {
    std::vector<std::vector<std::string>> texts;
    for (const std::uint32_t i : t.texts) {
      if (!held_ || held_index_ != i) {
        held_ = backup::read_recorded_text(file_, outline_, i).lines;
        held_index_ = i;
      }
      texts.push_back(*held_);
    }
    return texts;
  }

 private:
  os::File& file_;
  const backup::RunOutline& outline_;
  std::optional<std::vector<std::string>> held_;
  std::uint32_t held_index_ = 0;
};

notes::AdditionStart start_of(const backup::RecordedLink& l, std::uint64_t next_free) {
  notes::AdditionStart s;
  s.next_free = next_free;
  if (l.kind == backup::RecordedLink::Kind::notes_pointer) {
    s.new_chain = true;
    s.pointer_before = static_cast<std::uint16_t>(std::stoul(l.before));
    s.first_block = static_cast<std::uint16_t>(std::stoul(l.after));
  } else {
    s.link_record = l.record;
    s.link_count = l.count;
  }
  return s;
}

What what_of(notes::Removal::Outcome o) {
  using O = notes::Removal::Outcome;
  switch (o) {
    case O::planned: return What::reverted;
    case O::not_as_written: return What::edited;
    case O::emptied: return What::emptied;
    case O::tail_unsound: return What::not_ours;
    case O::notes_full: return What::notes_full;
  }
  return What::edited;
}

std::string named_refusal(const backup::NamedRun& n, const std::string& id,
                          const std::string& dir) {
  using O = backup::NamedRun::Outcome;
  const std::string run = "run " + unicode::printable(n.folder.empty() ? id : n.folder);
  const std::string end = "; nothing was taken out";
  switch (n.outcome) {
    case O::found: break;
    case O::not_found:
      return "there is no run " + unicode::printable(id) + " among the backups of " + dir +
             " (give a backup folder's name or its number, as quillet log shows them)" + end;
    case O::undone: return run + " was undone already (quillet undo put its backup back)" + end;
    case O::half_made: return run + " wrote nothing: its backup was cut short" + end;
    case O::no_record: return run + " wrote no notes, or its record cannot be read" + end;
    case O::cut_short:
      return run + " was cut short: its record cannot tell which individuals kept its lines" + end;
    case O::an_undo:
      return run + " is itself an undo of another run's lines; while it is the latest run, " +
             "quillet undo " + dir + " puts it back" + end;
    case O::taken_out:
      return run + "'s lines were taken out already, by run " + unicode::printable(n.by) + end;
  }
  return {};
}

// The removals, planned one after another on the files as those before
// them leave them, and committed in groups as the engine commits a run's
// individuals: a group's new blocks and header with one sync, then each
// one's link, which waits for the next group's sync or the one at the end.
class Removing {
 public:
  Removing(paf::NotesFile& notes, paf::IndividualFile& indiv, RecordTexts& texts)
      : notes_(notes), indiv_(indiv), texts_(texts) {}

  notes::Removal plan(const Target& t) {
    const auto before_matches = [&](std::span<const paf::NoteRecord> records) {
      std::vector<std::uint8_t> bytes;
      for (const paf::NoteRecord& rec : records) bytes.insert(bytes.end(), rec.begin(), rec.end());
      return backup::link_digest(bytes) == t.link.before;
    };
    notes::Removal r = notes::plan_removal(notes_, indiv_, t.rin, start_of(t.link, t.next_free),
                                           before_matches, texts_.of(t), ahead_);
    if (r.outcome == notes::Removal::Outcome::planned) ahead_ = notes::notes_after(r.turn);
    return r;
  }

 private:
  paf::NotesFile& notes_;
  paf::IndividualFile& indiv_;
  RecordTexts& texts_;
  std::optional<notes::NotesAhead> ahead_;
};

// As the engine: up to 1,000 individuals and 512 KiB of new blocks a group.
constexpr std::size_t kGroupTurns = 1000;
constexpr std::size_t kGroupBytes = 512 * 1024;

class GroupWriter {
 public:
  GroupWriter(paf::NotesFile& notes, paf::IndividualFile& indiv, notes::RunFiles& files,
              run::RunBackups& guard, std::string data_dir, std::vector<notes::Rin> rins)
      : notes_(notes),
        indiv_(indiv),
        files_(files),
        guard_(guard),
        data_dir_(std::move(data_dir)),
        rins_(std::move(rins)) {}

  // Commits the turns held when `turn` would make the group too big.
  void add(notes::PlannedTurn turn) {
    const std::size_t bytes = turn.plan.new_blocks.size() * paf::kNoteBlockSize;
    if (!turns_.empty() && (turns_.size() == kGroupTurns || bytes_ + bytes > kGroupBytes)) {
      flush();
    }
    bytes_ += bytes;
    turns_.push_back(std::move(turn));
  }

  void flush() {
    if (turns_.empty()) return;
    if (!written_) guard_.before_write(data_dir_);
    written_ = true;
    const std::span<notes::PlannedTurn> ahead = std::span(turns_).subspan(1);
    notes::commit(notes_, indiv_, turns_.front(), ahead, files_.unsynced, files_.reserved,
                  [&] { guard_.before_commit(turns_.front(), ahead, [&] { return rins_; }); });
    ++done_;
    while (!files_.reserved.empty()) {
      notes::commit_reserved(notes_, indiv_, files_.unsynced, files_.reserved, false);
      ++done_;
    }
    turns_.clear();
    bytes_ = 0;
  }

  bool written() const { return written_; }
  // How many individuals' links went out and stay.
  std::size_t done() const { return done_; }
  // The last link went out but its sync failed: it was put back.
  void last_put_back() { done_ -= done_ > 0 ? 1 : 0; }

 private:
  paf::NotesFile& notes_;
  paf::IndividualFile& indiv_;
  notes::RunFiles& files_;
  run::RunBackups& guard_;
  std::string data_dir_;
  std::vector<notes::Rin> rins_;
  std::vector<notes::PlannedTurn> turns_;
  std::size_t bytes_ = 0;
  bool written_ = false;
  std::size_t done_ = 0;
};

// What taking out the lines of each target will do, planned on the files
// as those before it leave them; nothing is written.
void plan_all(const std::vector<Target>& targets, const notes::DatabaseGate& gate,
              Removing removing, bool keep_lines, RunRemoval& r) {
  for (const Target& t : targets) {
    RunRemoval::Individual out;
    out.rin = t.rin;
    if (!gate.notes_writable(t.rin)) {
      out.what = What::damaged;
    } else {
      notes::Removal plan = removing.plan(t);
      out.what = what_of(plan.outcome);
      out.lines = plan.removed.size();
      if (keep_lines) out.removed = std::move(plan.removed);
    }
    r.individuals.push_back(std::move(out));
  }
}

// Plans each target to revert again, as plan_all did, and writes it.
void write_all(const std::vector<Target>& targets, Removing removing, GroupWriter& writer,
               const RunRemoval& r) {
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (r.individuals[i].what != What::reverted) continue;
    notes::Removal plan = removing.plan(targets[i]);
    if (plan.outcome != notes::Removal::Outcome::planned) {
      // The locks are held: only another program that ignores them did it.
      throw os::FileError(
          os::FileOp::read, "NOTES2.DAT", EAGAIN,
          "the notes of RIN " + std::to_string(targets[i].rin) + " changed during the undo");
    }
    writer.add(std::move(plan.turn));
  }
  writer.flush();
}

// Those planned to be reverted that were not: the failure came first.
void mark_stopped(RunRemoval& r, std::size_t done) {
  std::size_t n = 0;
  for (RunRemoval::Individual& i : r.individuals) {
    if (i.what != What::reverted) continue;
    if (n++ >= done) i.what = What::stopped;
  }
}

// The targets of `only`, in its order; a RIN the run gave no lines to is
// told in `missing`.
std::vector<Target> restricted(std::vector<Target> targets, const std::vector<std::uint32_t>& only,
                               std::optional<std::uint32_t>& missing) {
  std::map<std::uint32_t, std::size_t> at;
  for (std::size_t i = 0; i < targets.size(); ++i) at.emplace(targets[i].rin, i);
  std::vector<Target> out;
  for (const std::uint32_t rin : only) {
    const auto it = at.find(rin);
    if (it == at.end()) {
      missing = rin;
      return {};
    }
    out.push_back(std::move(targets[it->second]));
  }
  return out;
}

// Those of a resumption that would not be reverted: the files changed
// since the undo was cut short, and nothing is written.
bool refuse_unplanned(RunRemoval& r) {
  for (const RunRemoval::Individual& i : r.individuals) {
    if (i.what == What::reverted) continue;
    r.outcome = RunRemoval::Outcome::refused;
    r.changed = true;
    r.message = "the notes of RIN " + std::to_string(i.rin) + ": " +
                std::string(left_unchanged_reason(i.what));
    return true;
  }
  return false;
}

// What to take out of whom, and as which run: every individual the run
// gave lines to, or for a resumption those of `only`, in its order.
struct TakeOut {
  const backup::FoundRunRecord& of;
  const std::vector<std::uint32_t>* only = nullptr;
  bool dry_run = false;
  backup::Keep keep;
};

// Plans every removal, then (unless a dry run) writes them as a run of
// its own, with the gate held. A failure is told in `r`.
void take_out(os::FileSystem& fs, const notes::Database& db, notes::DatabaseGate& gate,
              const TakeOut& t, RunRemoval& r) {
  std::optional<run::RunBackups> guard;
  notes::RunFiles files;
  std::optional<GroupWriter> writer;
  try {
    std::vector<Target> targets = targets_of(*t.of.file, *t.of.record);
    if (t.only) {
      std::optional<std::uint32_t> missing;
      targets = restricted(std::move(targets), *t.only, missing);
      if (missing) {
        r.message = "RIN " + std::to_string(*missing) + ", which its record names, got no lines " +
                    "from run " + unicode::printable(r.folder);
        return;
      }
    }
    RecordTexts texts(*t.of.file, *t.of.record);

    files.indiv = gate.names().open(fs, db.indiv, os::OpenMode::read_write);
    files.notes = gate.names().open(fs, db.notes, os::OpenMode::read_write);
    paf::NotesFile notes{paf::borrow_records(*files.notes, paf::kNoteRecordSize)};
    paf::IndividualFile indiv{paf::borrow_records(*files.indiv, paf::IndividualRecord::kSize)};
    plan_all(targets, gate, Removing(notes, indiv, texts), t.dry_run, r);
    r.outcome = RunRemoval::Outcome::done;
    if (t.only && refuse_unplanned(r)) return;
    if (t.dry_run) return;

    // The undo's own record names the individuals it reverts, in order.
    std::vector<notes::Rin> rins;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      if (r.individuals[i].what == What::reverted) rins.push_back(targets[i].rin);
    }
    const std::string described =
        t.only ? backup::resumed_undo_description(r.folder, r.run, rins.size())
               : backup::undo_run_description(r.folder, r.run);
    guard.emplace(fs, described, true);
    guard->keep(t.keep);
    guard->take_text({}, false);
    writer.emplace(notes, indiv, files, *guard, db.data_dir, std::move(rins));
    write_all(targets, Removing(notes, indiv, texts), *writer, r);
    try {
      notes::sync_unsynced(fs, gate.names(), files, db);
    } catch (const os::FileError&) {
      writer->last_put_back();
      throw;
    }
    if (writer->written()) guard->run_complete();
  } catch (const os::FileError& e) {
    r.outcome = RunRemoval::Outcome::failed;
    r.message = failure_text(e);
    // The links of those reverted before the failure get their sync (a
    // failed commit's own undo gave it already), and what is reserved for
    // the others is taken back.
    notes::take_back_reserved(fs, gate.names(), files, db);
    try {
      if (files.notes) notes::sync_unsynced(fs, gate.names(), files, db);
    } catch (const os::FileError&) {
      if (writer) writer->last_put_back();
    }
    mark_stopped(r, writer ? writer->done() : 0);
  }
  if (guard) {
    guard->run_ended();
    r.end_failure = guard->run_end_failure();
    r.backup_folder = guard->last_folder();
  }
}

}  // namespace

std::string_view left_unchanged_reason(RunRemoval::Individual::What w) {
  switch (w) {
    case What::reverted: break;
    case What::edited:
      return "its notes no longer hold the run's lines as it wrote them (edited since)";
    case What::emptied: return "it has no notes now (emptied since)";
    case What::not_ours: return "the lines after the run's are not as this program stores lines";
    case What::notes_full: return "the lines after the run's would need a block above 65,535";
    case What::damaged: return "its notes are damaged";
    case What::stopped: return "not reached: the undo stopped before it";
  }
  return "";
}

RunRemoval remove_run(os::FileSystem& fs, const DatabasePaths& paths, const std::string& shown_dir,
                      const std::string& id, bool dry_run, backup::Keep keep) {
  RunRemoval r;
  const std::string dir = unicode::shell_path(shown_dir);
  const notes::Database db = notes::Database::in(paths.data_dir);
  notes::DatabaseGate gate(fs);
  std::optional<backup::NamedRun> named;
  try {
    if (std::string why = run::why_not_written(fs, gate, db, shown_dir, "nothing was taken out");
        !why.empty()) {
      r.message = std::move(why);
      return r;
    }
    // A run cut short is finished or put back first: a run after it would
    // take the place of its record, and it could no longer be resumed.
    if (backup::cut_short(backup::latest_run_record(fs, paths.data_dir))) {
      r.message = "the latest run on the database in " + dir +
                  " was cut short: finish it (quillet resume " + dir +
                  ") or put it back (quillet undo " + dir + ") first; nothing was taken out";
      return r;
    }
    named = backup::find_named_run(fs, paths.data_dir, id);
  } catch (const os::FileError& e) {
    r.outcome = RunRemoval::Outcome::failed;
    r.message = failure_text(e);
    return r;
  }
  if (named->outcome != backup::NamedRun::Outcome::found) {
    r.message = named_refusal(*named, id, dir);
    return r;
  }
  r.folder = named->folder;
  r.run = named->record->record->run;
  take_out(fs, db, gate, {*named->record, nullptr, dry_run, keep}, r);
  return r;
}

RunRemoval finish_removal(os::FileSystem& fs, const DatabasePaths& paths,
                          const std::string& shown_dir, const ResumedRemoval& resumed, bool dry_run,
                          backup::Keep keep) {
  RunRemoval r;
  r.folder = resumed.folder;
  std::optional<backup::NamedRun> named;
  try {
    named = backup::find_named_run(fs, paths.data_dir, resumed.folder);
  } catch (const os::FileError& e) {
    r.outcome = RunRemoval::Outcome::failed;
    r.message = failure_text(e);
    return r;
  }
  // The undo cut short is itself the later run that took its lines out.
  using O = backup::NamedRun::Outcome;
  if (named->outcome != O::found && named->outcome != O::taken_out) {
    const std::string dir = unicode::shell_path(shown_dir);
    r.message = "the record of run " + unicode::printable(resumed.folder) +
                ", whose lines it takes out, " +
                (named->outcome == O::not_found
                     ? "is no longer among the backups of " + dir + " (pruned or removed)"
                     : "can no longer be used") +
                "; quillet undo " + dir + " puts the files back as they were before the undo";
    return r;
  }
  r.run = named->record->record->run;
  take_out(fs, notes::Database::in(paths.data_dir), resumed.gate,
           {*named->record, &resumed.rins, dry_run, keep}, r);
  return r;
}

}  // namespace quillet::cli

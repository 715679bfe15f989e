// One run's lines taken out, individual by individual: each one planned on
// the files as they are now and committed by the engine's commit, after
// the backup and with the record of what it is about to write, so that a
// kill or a failure at any point leaves each individual as before or as
// after and `quillet undo DIR` can put the whole run back.
#include "cli/run_removal.h"

#include <map>
#include <optional>

#include "backup/named_run.h"
#include "backup/run_record_file.h"
#include "backup/run_record_reader.h"
#include "cli/display_text.h"
#include "cli/run_backups.h"
#include "cli/write_refusal.h"
#include "notes/database.h"
#include "notes/database_gate.h"
#include "notes/lines_removal.h"
#include "notes/note_commit.h"
#include "notes/run_files.h"
#include "paf/file_error.h"
#include "paf/individual_file.h"
#include "paf/notes_file.h"
#include "paf/record_file.h"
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
  std::vector<std::uint32_t> texts;
};

// The turns whose lines the run left in the files: every one of a run
// that finished, those before where it stopped cleanly.
std::vector<Target> targets_of(paf::File& file, const backup::RunOutline& o) {
  std::vector<Target> out;
  std::map<std::uint32_t, std::size_t> at;
  for (std::size_t g = 0; g < o.groups(); ++g) {
    const backup::RecordedGroup group = backup::read_recorded_group(file, o, g);
    for (const backup::RecordedTurn& t : group.turns) {
      if (o.end == backup::RunEnd::stopped && t.position >= o.stopped_at) continue;
      const auto [it, fresh] = at.emplace(t.rin, out.size());
      if (fresh) out.push_back({t.rin, t.link, {}});
      out[it->second].texts.push_back(o.own_texts() ? o.text_of[t.position] : 0);
    }
  }
  return out;
}

// The record's texts, each read when first wanted; a run of own texts
// keeps only the latest one read.
class RecordTexts {
 public:
  RecordTexts(paf::File& file, const backup::RunOutline& o) : file_(file), outline_(o) {}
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
  paf::File& file_;
  const backup::RunOutline& outline_;
  std::optional<std::vector<std::string>> held_;
  std::uint32_t held_index_ = 0;
};

notes::AdditionStart start_of(const backup::RecordedLink& l) {
  notes::AdditionStart s;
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

}  // namespace

RunRemoval remove_run(paf::FileSystem& fs, const DatabasePaths& paths, const std::string& shown_dir,
                      const std::string& id, bool dry_run) {
  RunRemoval r;
  const std::string dir = unicode::shell_path(shown_dir);
  const notes::Database db = notes::Database::in(paths.data_dir);
  notes::DatabaseGate gate(fs);
  std::optional<RunBackups> guard;
  notes::RunFiles files;
  bool written = false;
  try {
    if (std::string why = why_not_written(fs, gate, db, shown_dir, "nothing was taken out");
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
    const backup::NamedRun named = backup::find_named_run(fs, paths.data_dir, id);
    if (named.outcome != backup::NamedRun::Outcome::found) {
      r.message = named_refusal(named, id, dir);
      return r;
    }
    r.folder = named.folder;
    r.run = named.record->record->run;
    const std::vector<Target> targets = targets_of(*named.record->file, *named.record->record);
    RecordTexts texts(*named.record->file, *named.record->record);
    std::vector<notes::Rin> rins;
    for (const Target& t : targets) rins.push_back(t.rin);

    guard.emplace(fs, backup::undo_run_description(r.folder, r.run), true);
    guard->take_text({}, false);
    files.indiv = gate.names().open(fs, db.indiv, paf::OpenMode::read_write);
    files.notes = gate.names().open(fs, db.notes, paf::OpenMode::read_write);
    paf::NotesFile notes{paf::borrow_records(*files.notes, paf::kNoteRecordSize)};
    paf::IndividualFile indiv{paf::borrow_records(*files.indiv, paf::IndividualRecord::kSize)};
    for (const Target& t : targets) {
      RunRemoval::Individual out;
      out.rin = t.rin;
      if (!gate.notes_writable(t.rin)) {
        out.what = What::damaged;
        r.individuals.push_back(std::move(out));
        continue;
      }
      const auto before_matches = [&](std::span<const paf::NoteRecord> records) {
        std::vector<std::uint8_t> bytes;
        for (const paf::NoteRecord& rec : records)
          bytes.insert(bytes.end(), rec.begin(), rec.end());
        return backup::link_digest(bytes) == t.link.before;
      };
      notes::Removal plan =
          notes::plan_removal(notes, indiv, t.rin, start_of(t.link), before_matches, texts.of(t));
      out.what = what_of(plan.outcome);
      out.lines = plan.removed.size();
      if (dry_run) out.removed = std::move(plan.removed);
      if (out.what == What::reverted && !dry_run) {
        if (!written) guard->before_write(db.data_dir);
        written = true;
        notes::commit(notes, indiv, plan.turn, {}, files.unsynced, files.reserved,
                      [&] { guard->before_commit(plan.turn, {}, [&] { return rins; }); });
      }
      r.individuals.push_back(std::move(out));
    }
    if (written) notes::sync_unsynced(fs, gate.names(), files, db);
    if (written) guard->run_complete();
    r.outcome = RunRemoval::Outcome::done;
  } catch (const paf::FileError& e) {
    r.outcome = RunRemoval::Outcome::failed;
    r.message = failure_text(e);
    // The links of those reverted before the failure get their sync (a
    // failed commit's own undo gave it already).
    try {
      if (written) notes::sync_unsynced(fs, gate.names(), files, db);
    } catch (const paf::FileError&) {
    }
  }
  if (guard) {
    guard->run_ended();
    r.end_failure = guard->run_end_failure();
    r.backup_folder = guard->last_folder();
  }
  return r;
}

}  // namespace quillet::cli

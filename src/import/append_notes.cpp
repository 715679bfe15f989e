// append_notes: the program's main job. For current_rin it finds the end
// of the individual's note chain, reads the text file line by line with
// the progress display and the 704-line limit, and appends the lines; then
// it hands over to carry_over for the next RIN of the run, or to
// finish_run.
//
// Nothing is written while the text is read. The planner (append_plan.h)
// works out every record of the individual's append in memory, and the
// commit writes them in an order that leaves a consistent database after a
// failure or a killed process at any point:
//   1. the new blocks above last_block, which nothing reaches yet; sync;
//   2. the header that reserves them; sync;
//   3. the changed records of the existing chain, the last block in one
//      write of both halves when both change (the write that makes the new
//      text reachable), or for a first note the notes pointer in
//      INDIV2.DAT; sync.
// A failure before 2 leaves unreserved blocks that nothing points to; one
// before 3 leaves reserved blocks that nothing points to. No chain ever
// reaches an unwritten block, and no block in use is handed out twice.
// Terminal signals are held back while an individual's writes go out.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "console/grid.h"
#include "import/append_plan.h"
#include "import/import_steps.h"
#include "import/text_lines.h"
#include "paf/file_error.h"
#include "paf/individual_file.h"
#include "paf/notes_file.h"
#include "paf/record_file.h"
#include "paf/references.h"
#include "select/select_steps.h"

namespace quillet::import {
namespace {

using console::kBlack;
using console::kBrightWhite;
using console::kWhite;

constexpr double kLineLimit = 704;

// The chain of an individual with notes, or why it cannot be extended.
struct FoundChain {
  ChainEnd chain;
  bool damaged = false;
};

FoundChain find_chain(paf::NotesFile& notes, std::uint16_t notes_ref, double last_block) {
  FoundChain found;
  const paf::ChainWalk walk = paf::walk_chain(notes, notes_ref);
  found.damaged = walk.damage != paf::ChainDamage::none;
  for (std::uint16_t block : walk.blocks) {
    // A block in use above last_block would be handed out again.
    if (block > last_block) found.damaged = true;
  }
  if (found.damaged) return found;
  for (std::uint16_t block : walk.blocks) {
    found.chain.blocks.push_back(
        {block, paf::read_note_record(notes, paf::block_record(block)).record});
  }
  found.chain.last_second =
      paf::read_note_record(notes, paf::block_record(walk.blocks.back()) + 1).record;
  return found;
}

// Holds back the signals that end the program from the terminal while an
// individual's writes go out; they arrive when the commit is over.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &held, &saved_);
  }
  ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t saved_;
};

void commit(paf::NotesFile& notes, paf::IndividualFile& indiv, std::uint32_t indiv_record,
            paf::IndividualRecord individual, const AppendPlan& plan) {
  HeldSignals held;
  if (!plan.new_blocks.empty()) {
    paf::write_blocks(notes, plan.first_new_block, plan.new_blocks);
    notes.records.sync();
  }
  if (plan.header) {
    paf::write_note_record(notes, 1, *plan.header);
    notes.records.sync();
  }
  const auto& chain = plan.chain;
  const std::size_t singles = plan.last_block_whole ? chain.size() - 2 : chain.size();
  for (std::size_t i = 0; i < singles; ++i) {
    paf::write_note_record(notes, chain[i].record, chain[i].bytes);
  }
  if (plan.last_block_whole) {
    const auto block = static_cast<std::uint16_t>(paf::record_block(chain[singles].record));
    paf::write_block(notes, block, {chain[singles].bytes, chain[singles + 1].bytes});
  }
  if (!chain.empty()) notes.records.sync();
  if (plan.new_notes_ref) {
    individual.set_notes_ref(*plan.new_notes_ref);
    paf::write_individual_at(indiv, indiv_record, individual);
    indiv.records.sync();
  }
}

void close_engine_files(state::OpenFiles& files) {
  for (auto* slot : {&files.indiv, &files.notes, &files.text}) {
    if (*slot) {
      auto file = std::move(*slot);
      file->close();
    }
  }
}

bool multi_rin(const state::ProgramState& st) {
  return st.target_kind == "A" || st.target_kind == "G";
}

// After the individual: the next RIN of an "A" or "G" run through
// carry_over, or the run's end.
Step next_individual(Session& s) {
  auto& st = s.st;
  std::optional<double> next;
  if (st.target_kind == "A") next = select::next_all_rin(st);
  if (st.target_kind == "G") next = select::next_group_rin(st);
  if (!next) return Step::finish_run;
  close_engine_files(s.files);
  st.current_rin = *next;
  return Step::carry_over;
}

// A refusal below the progress lines: `before`, current_rin as a number
// when `with_rin`, `after`. The key that dismisses it decides nothing, and
// the lines go again so that the next individual's progress stands alone.
void tell_and_wait(Session& s, std::string_view before, bool with_rin, std::string_view after) {
  auto& con = s.con;
  con.warning_tone();
  con.set_colours(kWhite, kBlack);
  con.place_cursor(15, 15);
  con.put_text(before);
  if (with_rin) con.put_number(s.st.current_rin);
  con.put_text(after);
  con.place_cursor(17, 15);
  con.put_text("Press any key to continue ");
  con.read_key();
  con.erase_span(15, 1, console::kCols);
  con.erase_span(17, 1, console::kCols);
}

void limit_screen(Session& s) {
  auto& con = s.con;
  const auto& st = s.st;
  con.clear_screen();
  con.set_colours(kWhite, kBlack);
  con.place_cursor(2, 1);
  con.put_text("You have reached the limit of ");
  con.set_colours(kBrightWhite, kBlack);
  con.put_text("704 ");
  con.set_colours(kWhite, kBlack);
  con.put_text("note lines for ");
  con.put_text("RIN #");
  con.set_colours(kBrightWhite, kBlack);
  con.put_number(st.current_rin);
  con.set_colours(kWhite, kBlack);
  con.place_cursor(4, 1);
  con.put_text("Input from ");
  con.set_colours(kBrightWhite, kBlack);
  con.put_text(st.text_name);
  con.set_colours(kWhite, kBlack);
  con.put_text(" terminated.");
  con.place_cursor(6, 1);
  con.put_text("Press any key to continue ");
  con.read_key();
}

// Reads the text file from its start into the plan, with the progress
// line, the 704-line limit and the filter; stops early when the notes file
// is full.
void read_text(Session& s, AppendPlanner& planner) {
  auto& st = s.st;
  auto& con = s.con;
  TextLineReader lines(*s.files.text);
  while (!lines.at_end() && !planner.full()) {
    const std::optional<TextLine> line = lines.next();
    st.text_line_count += 1;
    if (st.text_line_count == kLineLimit + 1) {
      limit_screen(s);
      break;
    }
    if (multi_rin(st)) {
      con.place_cursor(13, 44);
      con.put_number(st.current_rin);
    } else {
      con.place_cursor(12, 44);
      con.put_number(st.text_line_count);
    }
    con.put_line();
    con.refresh();
    {
      state::FailingStep filtering(s, Step::filter_line);
      if (line->too_long) {
        throw paf::FileError(paf::FileOp::convert, s.files.text->path(), 0,
                             "line longer than 32767 bytes");
      }
    }
    planner.add_line(printable_only(line->bytes));
  }
}

}  // namespace

Step append_notes(Session& s) {
  auto& st = s.st;
  auto& con = s.con;

  close_engine_files(s.files);
  st.text_line_count = 0;

  con.erase_span(10, 15, 64);
  con.place_cursor(10, 30);
  con.put_line("** STANDBY **");
  if (multi_rin(st)) {
    con.place_cursor(12, 26);
    con.put_line("Adding file: " + st.text_name);
    con.place_cursor(13, 26);
    con.put_line("To notes in Rin # ");
  } else {
    con.place_cursor(12, 26);
    con.put_line("Processing line # ");
  }
  con.refresh();

  st.notes_path = st.data_dir + "notes2.dat";
  s.files.indiv = paf::open_found(s.fs, st.indiv_path, paf::OpenMode::read_write);
  paf::IndividualFile indiv{paf::borrow_records(*s.files.indiv, paf::IndividualRecord::kSize)};
  // Whole records only: the RIN of an incomplete last record must never
  // come up.
  st.last_rin = std::floor(paf::individual_count_by_length(indiv));
  if (st.target_kind == "G" && st.last_rin > st.group_stop_rin) st.last_rin = st.group_stop_rin;

  const std::uint32_t indiv_record = paf::rin_record(st.current_rin);
  std::optional<paf::RecordRead<paf::IndividualRecord>> individual;
  if (indiv_record >= 2) individual = paf::read_individual_at(indiv, indiv_record);
  if (!individual || individual->past_end) {
    tell_and_wait(s, "RIN #", true, "is not in INDIV2.DAT; nothing was added.");
    return next_individual(s);
  }

  s.files.notes = paf::open_found(s.fs, st.notes_path, paf::OpenMode::read_write);
  // Before anything is written: this program alone writes the database, and
  // the survey, taken again if someone else changed a file since, allows it.
  if (!guard_database(s)) return Step::restart_or_quit;
  paf::NotesFile notes{paf::borrow_records(*s.files.notes, paf::kNoteRecordSize)};
  s.files.text = paf::open_found(s.fs, st.text_path, paf::OpenMode::read_only);

  const std::uint16_t notes_ref = individual->record.notes_ref();
  const NoteRecord header = paf::read_note_record(notes, 1).record;
  const double last_block = paf::parse_last_block(header);
  if (!(last_block >= 0) || std::floor(last_block) != last_block) {
    tell_and_wait(s, "The header of NOTES2.DAT is damaged; nothing was added.", false, "");
    return Step::finish_run;
  }
  // Far above any block number; only its size matters then.
  const auto last = static_cast<std::uint64_t>(std::min(last_block, 1e12));

  if (s.guard.survey && s.guard.survey->is_refused(st.current_rin)) {
    tell_and_wait(s, "Notes of RIN #", true, "are damaged; left unchanged.");
    return next_individual(s);
  }
  std::optional<AppendPlanner> planner;
  if (notes_ref == 0) {
    planner.emplace(header, last);
  } else {
    const FoundChain found = find_chain(notes, notes_ref, last_block);
    if (found.damaged) {
      tell_and_wait(s, "Notes of RIN #", true, "are damaged; left unchanged.");
      return next_individual(s);
    }
    planner.emplace(header, last, found.chain);
  }

  read_text(s, *planner);
  const AppendPlan plan = planner->finish();

  if (plan.notes_full) {
    con.warning_tone();
    con.set_colours(kWhite, kBlack);
    for (int row = 10; row <= 14; ++row) con.erase_span(row, 1, console::kCols);
    con.place_cursor(10, 10);
    con.put_text("NOTES2.DAT is full: the notes of RIN #");
    con.put_number(st.current_rin);
    con.put_text("are left unchanged.");
    con.place_cursor(12, 10);
    con.put_text("Press any key to continue ");
    con.read_key();
    return Step::finish_run;
  }

  if (st.target_kind == "A") {
    con.place_cursor(13, 44);
    con.put_number(st.current_rin);
    con.put_line();
  }
  commit(notes, indiv, indiv_record, individual->record, plan);
  restamp_database(s);
  return next_individual(s);
}

}  // namespace quillet::import

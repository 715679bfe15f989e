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

#include <cerrno>
#include <cmath>
#include <optional>
#include <set>

#include "console/grid.h"
#include "import/append_plan.h"
#include "import/import_steps.h"
#include "import/text_lines.h"
#include "paf/dos_path.h"
#include "paf/file_error.h"
#include "select/select_steps.h"

namespace quillet::import {
namespace {

using console::kBlack;
using console::kBrightWhite;
using console::kWhite;

constexpr std::uint64_t kIndividualBytes = 92;
constexpr std::size_t kNotesRefOffset = 90;
constexpr double kLineLimit = 704;

// --- file helpers (to be replaced by the PAF layer's) ---
std::unique_ptr<paf::File> open_dos(paf::FileSystem& fs, const std::string& dos_path,
                                    paf::OpenMode mode) {
  const std::string host = paf::host_path(dos_path);
  const paf::Found found = fs.find(host);
  if (found.kind != paf::Found::Kind::file) {
    throw paf::FileError(paf::FileOp::open, host, ENOENT);
  }
  return fs.open(found.path, mode);
}

struct ReadRecord {
  NoteRecord bytes{};
  bool past_end = false;
};

ReadRecord read_note_record(paf::File& f, std::uint64_t record) {
  ReadRecord r;
  const std::size_t n = f.read_at((record - 1) * kNoteRecordBytes, r.bytes);
  r.past_end = n < kNoteRecordBytes;
  return r;
}

std::uint64_t parse_last_block(const NoteRecord& header) {
  std::uint64_t n = 0;
  std::size_t i = 1;
  while (i < 11 && header[i] == ' ') ++i;
  while (i < 11 && header[i] >= '0' && header[i] <= '9') {
    n = n * 10 + (header[i] - '0');
    ++i;
  }
  return n;
}

enum class Damage { none, past_end, loop, above_last_block };

struct Walk {
  ChainEnd chain;
  Damage damage = Damage::none;
};

Walk walk_chain(paf::File& notes, std::uint16_t first, std::uint64_t last_block) {
  Walk w;
  std::set<std::uint16_t> seen;
  std::uint16_t b = first;
  for (;;) {
    if (b > last_block) { w.damage = Damage::above_last_block; return w; }
    if (!seen.insert(b).second) { w.damage = Damage::loop; return w; }
    const ReadRecord r = read_note_record(notes, 2ull * b + 1);
    if (r.past_end) { w.damage = Damage::past_end; return w; }
    w.chain.blocks.push_back({b, r.bytes});
    const auto next = static_cast<std::uint16_t>(r.bytes[0] | (r.bytes[1] << 8));
    if (next == 0) break;
    b = next;
  }
  w.chain.last_second = read_note_record(notes, 2ull * b + 2).bytes;
  return w;
}
// --- end of file helpers ---

std::span<const std::uint8_t> bytes_of(const NoteRecord& r) { return r; }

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

void write_note_record(paf::File& notes, const RecordWrite& w) {
  notes.write_at((w.record - 1ull) * kNoteRecordBytes, bytes_of(w.bytes));
}

void commit(paf::File& notes, paf::File& indiv, std::uint64_t indiv_record,
            std::array<std::uint8_t, kIndividualBytes> individual, const AppendPlan& plan) {
  HeldSignals held;
  if (!plan.new_blocks.empty()) {
    std::vector<std::uint8_t> run;
    run.reserve(plan.new_blocks.size() * kNoteRecordBytes);
    for (const auto& w : plan.new_blocks) run.insert(run.end(), w.bytes.begin(), w.bytes.end());
    notes.write_at((plan.new_blocks.front().record - 1ull) * kNoteRecordBytes, run);
    notes.sync();
  }
  if (plan.header) {
    write_note_record(notes, {1, *plan.header});
    notes.sync();
  }
  const auto& chain = plan.chain;
  std::size_t i = 0;
  for (; i < chain.size(); ++i) {
    // Both halves of one block as one write: the last block's switch.
    if (i + 1 < chain.size() && chain[i].record % 2 == 1 &&
        chain[i + 1].record == chain[i].record + 1) {
      std::array<std::uint8_t, 2 * kNoteRecordBytes> block{};
      std::copy(chain[i].bytes.begin(), chain[i].bytes.end(), block.begin());
      std::copy(chain[i + 1].bytes.begin(), chain[i + 1].bytes.end(),
                block.begin() + kNoteRecordBytes);
      notes.write_at((chain[i].record - 1ull) * kNoteRecordBytes, block);
      ++i;
    } else {
      write_note_record(notes, chain[i]);
    }
  }
  if (!chain.empty()) notes.sync();
  if (plan.new_notes_ref) {
    individual[kNotesRefOffset] = static_cast<std::uint8_t>(*plan.new_notes_ref & 0xff);
    individual[kNotesRefOffset + 1] = static_cast<std::uint8_t>(*plan.new_notes_ref >> 8);
    indiv.write_at((indiv_record - 1) * kIndividualBytes, individual);
    indiv.sync();
  }
}

void close_engine_files(flow::OpenFiles& files) {
  for (auto* slot : {&files.indiv, &files.notes, &files.text}) {
    if (*slot) {
      auto file = std::move(*slot);
      file->close();
    }
  }
}

bool multi_rin(const flow::ProgramState& st) {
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

// A message about one individual below the progress lines; the key that
// dismisses it decides nothing.
void tell_and_wait(Session& s, void (*message)(console::Console&, double)) {
  auto& con = s.con;
  con.warning_tone();
  con.set_colours(kWhite, kBlack);
  con.place_cursor(15, 15);
  message(con, s.st.current_rin);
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
  s.files.indiv = open_dos(s.fs, st.indiv_path, paf::OpenMode::read_write);
  const std::uint64_t indiv_length = s.files.indiv->length();
  // Whole records only: a RIN of an incomplete last record must never
  // come up.
  st.last_rin = std::floor(static_cast<double>(indiv_length / kIndividualBytes)) - 1;
  if (st.target_kind == "G" && st.last_rin > st.group_stop_rin) st.last_rin = st.group_stop_rin;

  const double record = std::nearbyint(st.current_rin + 1);
  if (!(record >= 2 && record * kIndividualBytes <= static_cast<double>(indiv_length))) {
    tell_and_wait(s, [](console::Console& c, double rin) {
      c.put_text("RIN #");
      c.put_number(rin);
      c.put_text("is not in INDIV2.DAT; nothing was added.");
    });
    return next_individual(s);
  }
  const auto indiv_record = static_cast<std::uint64_t>(record);

  s.files.notes = open_dos(s.fs, st.notes_path, paf::OpenMode::read_write);
  s.files.text = open_dos(s.fs, st.text_path, paf::OpenMode::read_only);

  std::array<std::uint8_t, kIndividualBytes> individual{};
  s.files.indiv->read_at((indiv_record - 1) * kIndividualBytes, individual);
  const auto notes_ref = static_cast<std::uint16_t>(individual[kNotesRefOffset] |
                                                    (individual[kNotesRefOffset + 1] << 8));

  const ReadRecord header = read_note_record(*s.files.notes, 1);
  const std::uint64_t last_block = parse_last_block(header.bytes);

  std::optional<AppendPlanner> planner;
  if (notes_ref == 0) {
    planner.emplace(header.bytes, last_block);
  } else {
    const Walk walk = walk_chain(*s.files.notes, notes_ref, last_block);
    if (walk.damage != Damage::none) {
      tell_and_wait(s, [](console::Console& c, double rin) {
        c.put_text("Notes of RIN #");
        c.put_number(rin);
        c.put_text("are damaged; left unchanged.");
      });
      return next_individual(s);
    }
    planner.emplace(header.bytes, last_block, walk.chain);
  }

  TextLineReader lines(*s.files.text);
  while (!lines.at_end() && !planner->full()) {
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
      flow::FailingStep filtering(s, Step::filter_line);
      if (line->too_long) {
        throw paf::FileError(paf::FileOp::convert, s.files.text->path(), 0,
                             "line longer than 32767 bytes");
      }
    }
    planner->add_line(printable_only(line->bytes));
  }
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
  commit(*s.files.notes, *s.files.indiv, indiv_record, individual, plan);
  return next_individual(s);
}

}  // namespace quillet::import

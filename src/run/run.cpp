#include "run/run.h"

#include "notes/note_file_check.h"
#include "os/file_error.h"
#include "paf/notes_file.h"

namespace quillet::run {
namespace {

// Tells the run whether the engine cut the text at the line limit.
class LimitWatch : public notes::AppendReporter {
 public:
  explicit LimitWatch(notes::AppendReporter& to) : to_(to) {}
  void started() override { to_.started(); }
  void line_read(std::uint32_t count) override { to_.line_read(count); }
  void line_limit() override {
    limited = true;
    to_.line_limit();
  }
  void refused(notes::AppendOutcome why) override { to_.refused(why); }
  void committing() override { to_.committing(); }

  bool limited = false;

 private:
  notes::AppendReporter& to_;
};

}  // namespace

Run::Run(os::FileSystem& fs, notes::DatabaseGate& gate, notes::WriteGuard* guard, Tally& tally)
    : fs_(fs), gate_(gate), guard_(guard), tally_(tally) {}

Run::~Run() = default;

std::optional<notes::Refusal> Run::hold(const notes::Database& db, bool notes_required) {
  const std::uint64_t surveys = gate_.surveys();
  std::optional<notes::Refusal> refusal = gate_.hold(db, notes_required);
  // A survey taken just now has read every record: when it found none
  // that the check would change, reading them again finds nothing.
  surveyed_clean_.reset();
  if (!refusal && gate_.surveys() != surveys && gate_.survey() && gate_.survey()->notes_clean) {
    surveyed_clean_ = db;
  }
  return refusal;
}

void Run::check_note_file(const notes::Database& db) {
  if (surveyed_clean_ != db) {
    // A missing notes file is refused, not created: creating one would
    // invent the header bytes that PAF keeps there.
    paf::NotesFile notes = paf::open_notes_file(fs_, db.notes);
    notes::clear_behind_end_markers(notes, [&] {
      if (guard_ != nullptr) guard_->before_write(db.data_dir);
    });
    notes.records.close();
  }
  surveyed_clean_.reset();
  gate_.restamp(nullptr, nullptr);  // this run's own writes
}

void Run::start(const notes::Database& db, std::unique_ptr<notes::TextSource> text,
                RunOrderFrom order, notes::RunHooks* hooks) {
  end_engine();
  engine_ = std::make_unique<notes::NoteRun>(fs_, gate_, db, std::move(text), order.target,
                                             std::move(order.list), order.group_stop, order.start,
                                             guard_, hooks);
}

Turn Run::turn(notes::Rin rin, notes::AppendReporter& report) {
  LimitWatch watch(report);
  const notes::AppendOutcome outcome = engine_->extend(rin, watch);
  tally_.count(rin, outcome, watch.limited);
  return {outcome, verdict_of(outcome), watch.limited};
}

void Run::finish(bool complete) {
  engine_->finish();
  if (complete && guard_ != nullptr) guard_->run_complete();
}

void Run::take_back() noexcept {
  if (engine_) engine_->take_back();
}

void Run::close_files() {
  if (engine_) engine_->close_files();
}

void Run::end_engine() noexcept {
  if (!engine_) return;
  try {
    engine_->close_files();
  } catch (const os::FileError&) {
    // The run is over either way; its files are let go of all the same.
  }
  engine_.reset();
}

std::string Run::close() {
  end_engine();
  if (guard_ == nullptr) return {};
  guard_->run_ended();
  return guard_->run_end_failure();
}

}  // namespace quillet::run

// The run's protocol around the engine (see note_run.h): the backup
// before a commit writes, what the front end keeps between individuals,
// and the taking back on every way out.
#include "notes/note_run.h"

#include <exception>

#include "notes/note_commit.h"

namespace quillet::notes {
namespace {

// The engine's reports, with the backup made before the commit's writes.
class GuardedReport : public AppendReporter {
 public:
  GuardedReport(AppendReporter& inner, WriteGuard* guard, const std::string& data_dir)
      : inner_(inner), guard_(guard), data_dir_(data_dir) {}
  void started() override { inner_.started(); }
  void line_read(std::uint32_t count) override { inner_.line_read(count); }
  void line_limit() override { inner_.line_limit(); }
  void refused(AppendOutcome why) override { inner_.refused(why); }
  void committing() override {
    if (guard_ != nullptr) guard_->before_commit_write(data_dir_);
    inner_.committing();
  }

 private:
  AppendReporter& inner_;
  WriteGuard* guard_;
  const std::string& data_dir_;
};

}  // namespace

NoteRun::NoteRun(os::FileSystem& fs, DatabaseGate& gate, Database db,
                 std::unique_ptr<TextSource> text, Target target, std::vector<Rin> list,
                 Rin group_stop, RunPosition start, WriteGuard* guard, RunHooks* hooks)
    : fs_(fs),
      gate_(gate),
      db_(std::move(db)),
      text_(std::move(text)),
      target_(target),
      list_(std::move(list)),
      group_stop_(group_stop),
      at_(start),
      start_(start),
      guard_(guard),
      hooks_(hooks) {}

NoteRun::~NoteRun() { take_back(); }

AppendOutcome NoteRun::extend(Rin rin, AppendReporter& report) {
  at_.current = rin;
  turn_.rin = rin;
  turn_.upcoming = [this](Rin individuals) {
    return rins_after(order(), at_, individuals, kMostAhead);
  };
  turn_.log = guard_ != nullptr ? guard_->commit_log() : nullptr;
  turn_.run = [this] {
    std::vector<Rin> rins{start_.current};
    const std::vector<Rin> after =
        rins_after(order(), start_, turn_.individuals, static_cast<std::size_t>(-1));
    rins.insert(rins.end(), after.begin(), after.end());
    return rins;
  };
  GuardedReport guarded(report, guard_, db_.data_dir);
  const AppendOutcome outcome = extend_notes(fs_, db_, gate_, files_, *text_, guarded, turn_);
  between_individuals();
  return outcome;
}

// While turns are reserved, the front end keeps what it keeps between
// individuals; it goes when they are taken or taken back.
void NoteRun::between_individuals() {
  if (hooks_ == nullptr || files_.reserved.empty()) return;
  if (!files_.reserved.keep) files_.reserved.keep = hooks_->hold();
}

void NoteRun::take_stop() {
  if (hooks_ == nullptr || files_.reserved.empty() || !hooks_->stop_pending()) return;
  sync_unsynced(fs_, gate_.names(), files_, db_);
}

std::optional<RunPosition> NoteRun::next() {
  const std::optional<RunPosition> next = next_position(order(), at_, turn_.individuals);
  if (next) at_ = *next;
  return next;
}

Rin NoteRun::last_rin() const {
  if (target_ == Target::group && turn_.individuals > group_stop_) return group_stop_;
  return turn_.individuals;
}

void NoteRun::finish() {
  finished_ = true;
  sync_unsynced(fs_, gate_.names(), files_, db_);
}

void NoteRun::take_back() noexcept { take_back_reserved(fs_, gate_.names(), files_, db_); }

void NoteRun::close_files() { close_engine_files(files_, *text_); }

}  // namespace quillet::notes

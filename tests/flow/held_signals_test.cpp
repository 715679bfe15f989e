// The engine holds back the terminal's signals while an individual's
// writes go out, and only then: every write of an append sees SIGINT,
// SIGTERM and SIGHUP blocked, and the mask is as before afterwards. So
// does the REPEAT.$$$ round trip, which must never leave the file behind.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include "flow/engine_fixture.h"
#include "flow/flow_steps.h"
#include "notes/held_signals.h"

namespace quillet::testing {
namespace {

bool terminal_signals_held() {
  sigset_t now;
  pthread_sigmask(SIG_SETMASK, nullptr, &now);
  return sigismember(&now, SIGINT) == 1 && sigismember(&now, SIGTERM) == 1 &&
         sigismember(&now, SIGHUP) == 1;
}

// Notes, for every write and sync, whether the signals were held.
class MaskWatchingFile : public os::File {
 public:
  MaskWatchingFile(std::unique_ptr<os::File> real, std::vector<bool>& seen)
      : real_(std::move(real)), seen_(seen) {}
  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    return real_->read_at(offset, out);
  }
  void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    seen_.push_back(terminal_signals_held());
    real_->write_at(offset, bytes);
  }
  std::uint64_t length() override { return real_->length(); }
  void sync() override {
    seen_.push_back(terminal_signals_held());
    real_->sync();
  }
  void close() override { real_->close(); }
  const std::string& path() const override { return real_->path(); }

 private:
  std::unique_ptr<os::File> real_;
  std::vector<bool>& seen_;
};

class MaskWatchingFileSystem : public os::FileSystem {
 public:
  explicit MaskWatchingFileSystem(os::FileSystem& real) : real_(real) {}
  std::unique_ptr<os::File> open(const std::string& path, os::OpenMode mode) override {
    return std::make_unique<MaskWatchingFile>(real_.open(path, mode), seen);
  }
  void remove(const std::string& path) override {
    seen.push_back(terminal_signals_held());
    real_.remove(path);
  }
  os::Found find(const std::string& path) override { return real_.find(path); }

  std::vector<bool> seen;

 private:
  os::FileSystem& real_;
};

volatile sig_atomic_t interrupts = 0;

// A hold inside another changes nothing: the signals stay held until the
// outer one ends, and an interrupt that came meanwhile arrives only then.
TEST(NestedHolds, OnlyTheOutermostHoldLetsTheSignalsThrough) {
  struct sigaction counting {};
  counting.sa_handler = [](int) { interrupts = interrupts + 1; };
  sigemptyset(&counting.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGINT, &counting, &before), 0);
  interrupts = 0;
  ASSERT_FALSE(terminal_signals_held());
  {
    notes::HeldSignals outer;
    {
      notes::HeldSignals inner;
      EXPECT_TRUE(terminal_signals_held());
      raise(SIGINT);
    }
    EXPECT_TRUE(terminal_signals_held());
    EXPECT_EQ(interrupts, 0);
    {
      notes::HeldSignals again;  // a second inner hold, as two commits make
    }
    EXPECT_TRUE(terminal_signals_held());
    EXPECT_EQ(interrupts, 0);
  }
  EXPECT_FALSE(terminal_signals_held());
  EXPECT_EQ(interrupts, 1);
  sigaction(SIGINT, &before, nullptr);
}

class HeldSignals : public EngineFixture {};

TEST_F(HeldSignals, EveryWriteOfAnAppendHoldsTheTerminalSignals) {
  individuals({0, 1});
  notes("1", {{3, "00 00 01 'OLD' 00"}, {4, ""}});
  text(std::string(600, 'x'));
  MaskWatchingFileSystem watching(*ss.posix);
  state::Session s(ss.con, watching);
  s.st = ss.state();

  sigset_t before;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  ASSERT_FALSE(terminal_signals_held());
  for (notes::Rin rin : {1u, 2u}) {
    s.st.current_rin = rin;
    watching.seen.clear();
    EXPECT_EQ(flow::append_notes(s), state::Step::finish_run);
    ASSERT_FALSE(watching.seen.empty());
    for (bool held : watching.seen) EXPECT_TRUE(held) << "RIN " << rin;
    EXPECT_FALSE(terminal_signals_held());
  }
  sigset_t after;
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) {
    EXPECT_EQ(sigismember(&after, sig), sigismember(&before, sig)) << sig;
  }
}

TEST_F(HeldSignals, TheRepeatFileRoundTripHoldsTheTerminalSignals) {
  MaskWatchingFileSystem watching(*ss.posix);
  state::Session s(ss.con, watching);
  s.st = ss.state();
  s.st.target = notes::Target::all;
  s.st.current_rin = 2;
  EXPECT_EQ(flow::carry_over(s), state::Step::append_notes);
  ASSERT_EQ(watching.seen.size(), 2u);  // its write and its removal
  for (bool held : watching.seen) EXPECT_TRUE(held);
  EXPECT_FALSE(terminal_signals_held());
}

}  // namespace
}  // namespace quillet::testing

// A run of the note engine cut short at every write and every sync in
// turn, in two ways: as a full disk or a failing device cuts it (what was
// written stays, and the run puts back what it must), and as a crash of
// the machine does (nothing more reaches the files, and the file system
// forgets what was not synced, keeping any subset of those writes, as a
// device that stores them out of order may). Afterwards the database
// passes the consistency check (no block shared, none in use above
// last_block, every chain ends) and every individual of the run holds its
// old notes or its old notes followed by the text once; every other keeps
// its notes; those holding the text are a prefix of the run, which keeps
// no record of what it writes (a run with one commits a group's links
// with one sync, and resume reads the record: tests/cli). After a failure
// every individual done before it holds the text, and the one being done
// its old notes or the text. A crash after the run ends loses nothing. Blocks above last_block hold
// junk before the append, so a chain that reached a block before it was written would show.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "flow/flow_steps.h"
#include "os/file_error.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/screen_session.h"

namespace quillet::testing {
namespace {

using os::FileOp;
using state::Step;

paf::NoteBlock junk_block(std::uint16_t next) {
  paf::NoteBlock b;
  b.first_half.fill(0x4a);
  b.second_half.fill(0x4b);
  b.first_half[0] = static_cast<std::uint8_t>(next & 0xff);
  b.first_half[1] = static_cast<std::uint8_t>(next >> 8);
  return b;
}

// RIN 1 without notes, RIN 2 whose last block's second half is empty,
// RIN 3 whose notes end in a second half, RIN 4 with several blocks.
PafFixture database() {
  PafFixture db;
  db.individual("ONE");
  db.individual("TWO").notes({"first", "second"});
  db.individual("THREE").notes({std::string(200, 't')});
  db.individual("FOUR").notes({std::string(250, 'f'), "", std::string(240, 'g'), "end"});
  return db;
}
constexpr int kIndividuals = 4;

struct Scenario {
  const char* name;
  const char* kind;  // "": RIN `rin` alone; "A": every individual from RIN 1
  int rin;
  std::string text;
  bool adds_blocks;
};

const Scenario kScenarios[] = {
    {"first notes of one block", "", 1, "AB\r\n", true},
    {"first notes of several blocks", "", 1, std::string(700, 'n') + "\r\nCD\r\n", true},
    {"resume in a first half", "", 2, "AB\r\n", false},
    {"resume in a first half, then new blocks", "", 2, std::string(600, 'm') + "\r\n", true},
    {"resume in a second half", "", 3, "AB\r\n", false},
    {"resume in a second half, then new blocks", "", 3, std::string(600, 'p') + "\r\n", true},
    {"a long chain", "", 4, std::string(300, 'q') + "\r\n\r\nZ\r\n", true},
    {"every individual in one run", "A", 1, std::string(300, 'r') + "\r\nS\r\n", true},
    // Too long to plan ahead: each individual is a group of its own, whose
    // sync makes the link of the one before durable.
    {"every individual, a text of a group each", "A", 1,
     std::string(25000, 'x') + "\r\n" + std::string(25000, 'y') + "\r\n" + std::string(25000, 'z') +
         "\r\n",
     true},
};

// Where RIN `rin` comes in the scenario's run, from 0; -1 when it is not
// part of the run.
int position(const Scenario& sc, int rin) {
  if (std::string(sc.kind) == "A") return rin - 1;
  return rin == sc.rin ? 0 : -1;
}

struct Failure {
  FileOp op;
  std::size_t partial;      // bytes of a failing write that reach the file
  int last_nth;             // the operations of that kind to cut, 0 = all
  bool then_crash = false;  // the machine crashes after the run has stopped
};

// A write is cut short only where it makes the file grow: the first write
// of an append that adds blocks (rewriting existing bytes needs no room).
// A failed sync may have lost what it was to make durable, which a crash
// after the run shows.
const Failure kFailures[] = {
    {FileOp::write, 0, 0}, {FileOp::write, 100, 1},    {FileOp::write, 300, 1},
    {FileOp::sync, 0, 0},  {FileOp::sync, 0, 0, true},
};

// Where the failing operation left the run.
struct Cut {
  bool failed = false;
  int done = 0;  // individuals whose append returned before the cut
};

class EngineCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenSession untouched;
    database().write(untouched.dir.str());
    before_ = all_notes(untouched.dir.str());
  }

  // Writes the database with junk above last_block into a fresh session
  // and runs the scenario, failing at the `nth` operation of the kind
  // `failure` names. With `crash`, the file system remembers what was
  // synced from the start.
  Cut run(ScreenSession& ss, const Scenario& sc, const Failure* failure, int nth, bool crash) {
    const WrittenDatabase w = database().write(ss.dir.str());
    PafFixture junk = database();
    for (std::uint32_t b = w.last_block + 1; b <= w.last_block + 4; ++b) {
      junk.raw_block(static_cast<std::uint16_t>(b),
                     junk_block(static_cast<std::uint16_t>(b == w.last_block + 4 ? 1 : b + 1)));
    }
    junk.last_block(w.last_block);
    junk.write(ss.dir.str());
    ss.write("TEXT.TXT", sc.text);

    auto& st = ss.state();
    st.db.data_dir = "";
    st.db.indiv = "indiv2.dat";
    st.text_path = "text.txt";
    st.text_name = "TEXT.TXT";
    st.target = target_of_key(sc.kind);
    st.current_rin = sc.rin;
    ss.session.running = Step::append_notes;
    if (crash) {
      ss.fs.remember_syncs();
      ss.fs.stop_at(failure->op, nth);
    } else if (failure) {
      if (failure->then_crash) ss.fs.remember_syncs();
      ss.fs.fail(failure->op, nth, ENOSPC, failure->partial);
    }
    Cut cut;
    try {
      for (;;) {
        const Step next = flow::append_notes(ss.session);
        ++cut.done;
        if (next != Step::carry_over) break;
        EXPECT_LE(cut.done, kIndividuals) << "the run never ended";
        if (cut.done > kIndividuals) break;
      }
    } catch (const os::FileError& e) {
      cut.failed = true;
      EXPECT_EQ(e.op(), failure->op);
    }
    ss.session.files.close_all();
    ss.fs.clear_failure();
    return cut;
  }

  // The database in `dir` as the cut left it. A failure leaves every
  // individual done with its new notes, and the one being done with its
  // old ones (a failed commit is undone) or new ones (the sync at the run's
  // end failed). A crash may also lose the links of the individuals done
  // since the last sync: the individuals holding the text are then a
  // prefix of those done, and only the end of the run makes them all
  // durable.
  void expect_old_or_new(const std::string& dir, const Scenario& sc, const Cut& cut,
                         bool crashed) const {
    EXPECT_EQ(check_database(dir), std::vector<std::string>{});
    const std::vector<Lines> now = all_notes(dir);
    ASSERT_EQ(now.size(), before_.size());
    bool old_seen = false;  // an individual of the run still holds its old notes
    for (int at = 0; at < kIndividuals; ++at) {
      for (int rin = 1; rin <= kIndividuals; ++rin) {
        if (position(sc, rin) != at) continue;
        const auto i = static_cast<std::size_t>(rin - 1);
        const bool is_new = now[i] == after_[i];
        EXPECT_TRUE(is_new || now[i] == before_[i]) << "RIN " << rin;
        if (at < cut.done && (!crashed || !cut.failed)) {
          EXPECT_TRUE(is_new) << "RIN " << rin << " was done";
        } else if (at > cut.done || (at == cut.done && !cut.failed)) {
          EXPECT_FALSE(is_new) << "RIN " << rin << " was not done";
        }
        EXPECT_FALSE(is_new && old_seen) << "RIN " << rin << ": not a prefix of the run";
        if (!is_new) old_seen = true;
      }
    }
    for (int rin = 1; rin <= kIndividuals; ++rin) {
      if (position(sc, rin) < 0) {
        EXPECT_EQ(now[static_cast<std::size_t>(rin - 1)], before_[rin - 1]) << "RIN " << rin;
      }
    }
  }

  std::vector<Lines> before_;
  std::vector<Lines> after_;
};

TEST_F(EngineCrash, EveryCutLeavesOldOrNewNotesAndASoundDatabase) {
  for (const auto& sc : kScenarios) {
    SCOPED_TRACE(sc.name);
    {
      ScreenSession whole;
      ASSERT_FALSE(run(whole, sc, nullptr, 0, false).failed);
      ASSERT_EQ(check_database(whole.dir.str()), std::vector<std::string>{});
      after_ = all_notes(whole.dir.str());
      ASSERT_NE(after_[sc.rin - 1], before_[sc.rin - 1]);
    }

    for (const auto& f : kFailures) {
      if (f.partial > 0 && !sc.adds_blocks) continue;
      int cuts = 0;
      for (int nth = 1; f.last_nth == 0 || nth <= f.last_nth; ++nth) {
        SCOPED_TRACE(std::string(os::op_name(f.op)) + " " + std::to_string(nth) + " partial " +
                     std::to_string(f.partial));
        ScreenSession ss;
        const Cut cut = run(ss, sc, &f, nth, false);
        if (!cut.failed) break;
        ++cuts;
        if (f.then_crash) ss.fs.crash();
        expect_old_or_new(ss.dir.str(), sc, cut, false);
        ASSERT_LT(nth, 100) << "the run never ended";
      }
      EXPECT_GT(cuts, 0) << os::op_name(f.op);
    }
  }
}

TEST_F(EngineCrash, ACrashAtEveryPointLosesOnlyWhatWasNotYetDone) {
  for (const auto& sc : kScenarios) {
    SCOPED_TRACE(sc.name);
    {
      ScreenSession whole;
      ASSERT_FALSE(run(whole, sc, nullptr, 0, false).failed);
      after_ = all_notes(whole.dir.str());
    }

    for (FileOp op : {FileOp::write, FileOp::sync}) {
      const Failure crash_at{op, 0, 0};
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE("crash before " + std::string(os::op_name(op)) + " " + std::to_string(nth));
        ScreenSession ss;
        const Cut cut = run(ss, sc, &crash_at, nth, true);
        // Every subset of the unsynced writes may be what the device kept.
        const std::size_t unsynced = ss.fs.unsynced().size();
        ASSERT_LE(unsynced, 12u);
        for (std::uint32_t kept = 0; kept < (1u << unsynced); ++kept) {
          SCOPED_TRACE("kept writes " + std::to_string(kept));
          ss.fs.crash([kept](std::size_t i) { return (kept >> i & 1u) != 0; });
          expect_old_or_new(ss.dir.str(), sc, cut, true);
        }
        if (!cut.failed) break;  // the crash came after the run's end
        ASSERT_LT(nth, 100) << "the run never ended";
      }
    }
  }
}

}  // namespace
}  // namespace quillet::testing

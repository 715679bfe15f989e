// An append cut short at every write and every sync in turn, as a full
// disk or a failing device would cut it: afterwards the database passes
// the consistency check and the individual has either its old notes or
// its new ones; every other individual keeps its notes. Blocks above
// last_block hold junk before the append, so a chain that reached a block
// before it was written would show.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "import/import_steps.h"
#include "paf/file_error.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/screen_session.h"

namespace quillet::testing {
namespace {

using paf::FileOp;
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

struct Scenario {
  const char* name;
  int rin;
  std::string text;
  bool adds_blocks;
};

const Scenario kScenarios[] = {
    {"first notes of one block", 1, "AB\r\n", true},
    {"first notes of several blocks", 1, std::string(700, 'n') + "\r\nCD\r\n", true},
    {"resume in a first half", 2, "AB\r\n", false},
    {"resume in a first half, then new blocks", 2, std::string(600, 'm') + "\r\n", true},
    {"resume in a second half", 3, "AB\r\n", false},
    {"resume in a second half, then new blocks", 3, std::string(600, 'p') + "\r\n", true},
    {"a long chain", 4, std::string(300, 'q') + "\r\n\r\nZ\r\n", true},
};

struct Failure {
  FileOp op;
  std::size_t partial;  // bytes of a failing write that reach the file
  int last_nth;         // the operations of that kind to cut, 0 = all
};

// A write is cut short only where it makes the file grow: the first write
// of an append that adds blocks (rewriting existing bytes needs no room).
const Failure kFailures[] = {
    {FileOp::write, 0, 0},
    {FileOp::sync, 0, 0},
    {FileOp::write, 100, 1},
    {FileOp::write, 300, 1},
};

class EngineCrash : public ::testing::Test {
 protected:
  // Writes the database with junk above last_block and runs one append,
  // failing as `failure` says at its `nth` operation of that kind. Returns
  // whether the failure happened.
  bool append(ScreenSession& ss, const Scenario& sc, const Failure* failure, int nth) {
    PafFixture db = database();
    const WrittenDatabase w = db.write(ss.dir.str());
    PafFixture junk = database();
    for (std::uint32_t b = w.last_block + 1; b <= w.last_block + 4; ++b) {
      junk.raw_block(static_cast<std::uint16_t>(b),
                     junk_block(static_cast<std::uint16_t>(b == w.last_block + 4 ? 1 : b + 1)));
    }
    junk.last_block(w.last_block);
    junk.write(ss.dir.str());
    ss.write("TEXT.TXT", sc.text);

    auto& st = ss.state();
    st.data_dir = "";
    st.indiv_path = "indiv2.dat";
    st.text_path = "text.txt";
    st.text_name = "TEXT.TXT";
    st.target_kind = "";
    st.current_rin = sc.rin;
    ss.session.running = Step::append_notes;
    ss.fs.clear_failure();
    if (failure) ss.fs.fail(failure->op, nth, ENOSPC, failure->partial);
    bool failed = false;
    try {
      EXPECT_EQ(import::append_notes(ss.session), Step::finish_run);
    } catch (const paf::FileError& e) {
      failed = true;
      EXPECT_EQ(e.op(), failure->op);
    }
    ss.session.files.close_all();
    ss.fs.clear_failure();
    return failed;
  }
};

TEST_F(EngineCrash, EveryCutLeavesOldOrNewNotesAndASoundDatabase) {
  for (const auto& sc : kScenarios) {
    SCOPED_TRACE(sc.name);
    ScreenSession whole;
    ASSERT_FALSE(append(whole, sc, nullptr, 0));
    ASSERT_EQ(check_database(whole.dir.str()), std::vector<std::string>{});
    const std::vector<Lines> after = all_notes(whole.dir.str());

    ScreenSession untouched;
    database().write(untouched.dir.str());
    const std::vector<Lines> before = all_notes(untouched.dir.str());
    ASSERT_NE(after[sc.rin - 1], before[sc.rin - 1]);

    for (const auto& f : kFailures) {
      if (f.partial > 0 && !sc.adds_blocks) continue;
      int cuts = 0;
      for (int nth = 1; f.last_nth == 0 || nth <= f.last_nth; ++nth) {
        SCOPED_TRACE(std::string(paf::op_name(f.op)) + " " + std::to_string(nth) + " partial " +
                     std::to_string(f.partial));
        ScreenSession ss;
        if (!append(ss, sc, &f, nth)) break;
        ++cuts;
        EXPECT_EQ(check_database(ss.dir.str()), std::vector<std::string>{});
        const std::vector<Lines> now = all_notes(ss.dir.str());
        ASSERT_EQ(now.size(), before.size());
        for (std::size_t i = 0; i < now.size(); ++i) {
          if (static_cast<int>(i) + 1 == sc.rin) {
            EXPECT_TRUE(now[i] == before[i] || now[i] == after[i]) << "RIN " << sc.rin;
          } else {
            EXPECT_EQ(now[i], before[i]) << "RIN " << i + 1;
          }
        }
        ASSERT_LT(nth, 50) << "the append never ended";
      }
      EXPECT_GT(cuts, 0) << paf::op_name(f.op);
    }
  }
}

}  // namespace
}  // namespace quillet::testing

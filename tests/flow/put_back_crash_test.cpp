// The put-back of a failed commit crashed at every one of its operations,
// keeping any subset of the writes not yet synced: the database is sound
// (no chain reaches a block the header no longer reserves, or past the
// end of the file) and the individual holds its old notes, or the new ones
// while a link that waited for its sync may still be on the device. Once
// the put-back has ended, a crash loses none of it: the files are byte for
// byte as before the run.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "flow/engine_fixture.h"
#include "os/file_error.h"
#include "support/paf_decoder.h"

namespace quillet::testing {
namespace {

using os::FileOp;

// RIN 2's notes end in a second half with text, so that the link rewrites
// its last block and the append adds blocks over the junk behind
// last_block; RIN 1 has none.
void prepare(EngineRun& r) {
  r.individuals({0, 1});
  r.notes("1", {{3, "00 00 01 'A'*125"}, {4, "'A'*5 00"}, {5, "'J'*128"}, {6, "'K'*128"}});
  r.text(std::string(600, 'n') + "\r\n");
}

TEST(PutBackCrash, ACrashAnywhereInThePutBackLeavesTheOldNotes) {
  std::vector<Lines> before;
  std::vector<Lines> after;
  {
    EngineRun whole;
    prepare(whole);
    before = all_notes(whole.ss.dir.str());
    whole.append(2);
    whole.ss.session.files.close_all();
    after = all_notes(whole.ss.dir.str());
  }
  // The link's write fails (with only the first half of its last block,
  // which holds the pointer to the new blocks, reaching the file), or the
  // sync that makes it durable fails, and the commit is put back.
  const struct {
    FileOp op;
    int nth;
    std::size_t partial;
  } failures[] = {{FileOp::write, 3, 0}, {FileOp::write, 3, 128}, {FileOp::sync, 2, 0}};
  for (const auto& f : failures) {
    int put_backs = 0;
    for (int kill = 1;; ++kill) {
      SCOPED_TRACE(std::string(os::op_name(f.op)) + " " + std::to_string(f.nth) + " fails (" +
                   std::to_string(f.partial) + " bytes written), killed at operation " +
                   std::to_string(kill));
      ASSERT_LT(kill, 100) << "the run never ended";
      EngineRun r;
      prepare(r);
      r.ss.fs.remember_syncs();
      r.ss.fs.fail(f.op, f.nth, EIO, f.partial);
      r.ss.fs.kill_at(kill);
      bool failed = false;
      try {
        r.append(2);
      } catch (const os::FileError&) {
        failed = true;
      }
      r.ss.session.files.close_all();
      const bool put_back = !r.ss.fs.failure_pending();
      const bool killed = r.ss.fs.killed();
      r.ss.fs.clear_failure();
      ASSERT_TRUE(failed);
      if (!put_back) continue;  // killed before the failure: a crash of the commit itself
      // Killed before the put-back's write of the old link is synced (it
      // is the fourth write; the header's the fifth), the torn link the
      // failing write left may still be on the device: that is the failed
      // write's doing, which no put-back can undo sooner.
      if (f.partial > 0 && killed && r.ss.fs.count(FileOp::write) <= 4) continue;
      ++put_backs;

      const std::size_t unsynced = r.ss.fs.unsynced().size();
      ASSERT_LE(unsynced, 10u);
      for (std::uint32_t kept = 0; kept < (1u << unsynced); ++kept) {
        SCOPED_TRACE("kept writes " + std::to_string(kept));
        r.ss.fs.crash([kept](std::size_t i) { return (kept >> i & 1u) != 0; });
        ASSERT_EQ(check_database(r.ss.dir.str()), std::vector<std::string>{});
        const std::vector<Lines> now = all_notes(r.ss.dir.str());
        ASSERT_TRUE(now == before || now == after);
        if (!killed) {
          ASSERT_EQ(hex_notation(r.notes_file()), hex_notation(r.notes_before));
          ASSERT_EQ(r.indiv_file(), r.indiv_before);
        }
      }
      if (!killed) break;  // the put-back ran to its end
    }
    EXPECT_GT(put_backs, 1);
  }
}

}  // namespace
}  // namespace quillet::testing

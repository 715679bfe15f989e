// The sweep of the crash tests of whole commands: the command killed at
// each file operation in turn, from the first, until it ends by itself;
// after each kill a power loss keeps, in turn, each subset of the writes
// not yet synced and forgets the names not synced, and the test looks at
// what is left. Every cut starts from a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "os/file_system.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace quillet::testing {

// `write` fills the folder, `run` runs the command on it through the file
// system it is given, `check` looks at the folder after the power loss.
// Fails when the command makes `most` operations or more; stops at the
// first fatal failure.
inline void sweep_kills_and_power_losses(
    int most, const std::function<void(const std::string& dir)>& write,
    const std::function<void(FaultyFileSystem& faulty, const std::string& dir)>& run,
    const std::function<void(TempDir& dir)>& check) {
  for (int nth = 1;; ++nth) {
    ASSERT_LT(nth, most) << "the command never ended";
    bool ended = false;
    for (std::size_t subset = 0;; ++subset) {
      SCOPED_TRACE("killed at " + std::to_string(nth) + ", subset " + std::to_string(subset));
      TempDir cut;
      write(cut.str());
      const auto real = os::make_posix_file_system(".");
      FaultyFileSystem faulty(*real);
      faulty.skip_device_syncs();
      faulty.remember_syncs();
      faulty.forget_directory_entries();
      faulty.kill_at(nth);
      run(faulty, cut.str());
      ended = !faulty.killed();
      const auto subsets = kept_subsets(faulty.unsynced().size());
      faulty.crash(subsets[subset]);
      check(cut);
      if (::testing::Test::HasFatalFailure() || subset + 1 == subsets.size()) break;
    }
    if (::testing::Test::HasFatalFailure() || ended) return;
  }
}

}  // namespace quillet::testing

// One whole-process run for the benchmarks: a program started in a fresh
// pseudo-terminal of 80 x 25 (raw modes, so the keys arrive as typed),
// every key typed ahead at once, its output read and thrown away until it
// ends. Timed from fork to reaping; the peak memory is the child's own
// (getrusage through wait4).
#pragma once

#include <string>
#include <vector>

namespace quillet::bench {

struct RunResult {
  double seconds = 0;
  long max_rss_kib = 0;
  int exit_code = -1;  // -1: ended by a signal
};

// Runs argv[0] with `argv` in `cwd`, with `keys` typed ahead; a plain
// program that reads no keys can be run the same way. `env` ("NAME=value")
// is added to its environment. `timeout_s` ends a program that hangs (a
// key sequence that does not fit the screens).
RunResult run_in_pty(const std::vector<std::string>& argv, const std::string& cwd,
                     const std::string& keys, const std::vector<std::string>& env = {},
                     double timeout_s = 600);

}  // namespace quillet::bench

// How `quillet add` shows its way through the individuals: on a pipe or a
// file, one line per individual extended or refused; on a terminal, the
// same lines for refusals and a progress bar with the count and the time
// left, redrawn in place at most ten times a second, never wider than the
// terminal (a line that wraps could not be redrawn in place).
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace quillet::cli {

class AddProgress {
 public:
  using Clock = std::chrono::steady_clock;

  // `total` individuals will be visited; `bar` draws the progress bar on a
  // terminal `columns` wide (80 when 0: unknown).
  AddProgress(std::ostream& out, std::uint64_t total, bool bar, int columns = 0);

  // One individual is done: `line` says how it went ("RIN 12  SMITH,
  // John: added"); `notable` lines (refusals, the line limit) are printed
  // on a terminal too, the others only on a pipe.
  void done(const std::string& line, bool notable);
  // The run is over: the bar's last state stays on its line.
  void finish();

  // "1:05" for 65 seconds, "1:01:05" for an hour and more.
  static std::string duration_text(std::chrono::seconds s);
  // The bar alone, for a count: "[#####     ] 50/100  0:42 left", in at
  // most `columns` - 1 characters (the last column is left free, so that
  // the cursor never wraps): the bar narrows to fit, and on a terminal too
  // narrow for a bar of 10 the time left and then the bar are left out.
  static std::string bar_text(std::uint64_t done, std::uint64_t total, std::chrono::seconds left,
                              int columns = 80);

 private:
  void draw(bool force);
  void clear_bar();

  std::ostream& out_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  bool bar_;
  int columns_;
  bool bar_shown_ = false;
  Clock::time_point start_ = Clock::now();
  Clock::time_point drawn_{};
};

}  // namespace quillet::cli

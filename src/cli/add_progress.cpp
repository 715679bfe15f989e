/*
 * Reports the progress of a run in one of two ways: a plain line for each individual, flushed at
 * once, or a single bar redrawn in place. Each finished individual goes through done(), which
 * counts it and then writes the line or updates the bar. The bar's state, that is whether it is on
 * screen and when it was last drawn, decides when it is erased or redrawn. finish() comes last and
 * leaves the completed bar on its own line.
 */
#include "cli/internal/add_progress.h"

#include <algorithm>

namespace quillet::cli {
namespace {

constexpr std::size_t kBarWidth = 30;
constexpr std::size_t kNarrowestBar = 10;
constexpr auto kRedraw = std::chrono::milliseconds(100);

}  // namespace

AddProgress::AddProgress(std::ostream& out, std::uint64_t total, bool bar, int columns)
    : out_(out), total_(total), bar_(bar), columns_(columns > 0 ? columns : 80) {}

std::string AddProgress::duration_text(std::chrono::seconds s) {
  const long long t = s.count() < 0 ? 0 : s.count();
  const long long h = t / 3600, m = t / 60 % 60, sec = t % 60;
  auto two = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return h > 0 ? std::to_string(h) + ":" + two(m) + ":" + two(sec)
               : std::to_string(m) + ":" + two(sec);
}

std::string AddProgress::bar_text(std::uint64_t done, std::uint64_t total,
                                  std::chrono::seconds left, int columns) {
  // One column stays free, since filling the last one can make a terminal wrap, and "\r" would no
  // longer reach the bar's start.
  const std::size_t room = columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
  const std::string count = std::to_string(done) + "/" + std::to_string(total);
  std::string time;
  if (done < total && done > 0) time = "  " + duration_text(left) + " left";
  // "[" bar "] " count time, the bar as wide as there is room for.
  auto bar_room = [&] {
    return room > count.size() + time.size() + 3 ? room - count.size() - time.size() - 3 : 0;
  };
  // The time is the first thing given up; bar_room reads `time` by reference, so the next call
  // counts the space regained.
  if (bar_room() < kNarrowestBar) time.clear();
  const std::size_t width = std::min(kBarWidth, bar_room());
  if (width < kNarrowestBar) return (count + time).substr(0, room);
  // With 5 of 10 done and a width of 30, 15 are filled; a total of 0 shows a full bar instead of
  // dividing by zero.
  const std::uint64_t filled = total == 0 ? width : done * width / total;
  return "[" + std::string(filled, '#') + std::string(width - filled, ' ') + "] " + count + time;
}

void AddProgress::clear_bar() {
  if (!bar_shown_) return;
  out_ << "\r\033[K";
  bar_shown_ = false;
}

void AddProgress::draw(bool force) {
  if (!bar_) return;
  const auto now = Clock::now();
  if (!force && bar_shown_ && now - drawn_ < kRedraw) return;
  drawn_ = now;
  std::chrono::seconds left{0};
  if (done_ > 0) {
    // The average time so far, times what remains: 10 of 30 done in 20 seconds leaves 40.
    const auto per = (now - start_) / done_;
    left = std::chrono::duration_cast<std::chrono::seconds>(per * (total_ - done_));
  }
  out_ << "\r\033[K" << bar_text(done_, total_, left, columns_) << std::flush;
  bar_shown_ = true;
}

void AddProgress::done(const std::string& line, bool notable) {
  ++done_;
  if (!bar_) {
    // Line by line, so that whoever reads the pipe sees each individual
    // done as it is done (and where to resume after an interruption).
    out_ << line << '\n' << std::flush;
    return;
  }
  // With a bar, other lines are dropped. The bar is cleared first so the line takes its place, and
  // the forced draw puts it back below.
  if (notable) {
    clear_bar();
    out_ << line << '\n';
  }
  draw(notable);
}

void AddProgress::finish() {
  if (bar_) {
    draw(true);
    out_ << '\n';
  }
  out_.flush();
}

}  // namespace quillet::cli

// The terminal backend draws only the cells that changed since its last
// draw, paces its draws and redraws on a resize. Whatever it skips, the
// terminal must end up showing what a full redraw shows: random steps of
// screens, colours, cursor moves and resizes (seeded, so a failure comes
// back the same) are drawn twice by the probe in a pseudo-terminal read
// by libvterm, once as the backend draws them and once with a full redraw
// after every step, and every cell and the cursor must agree at every
// step.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/pty_session.h"

namespace quillet::testing {
namespace {

constexpr int kSteps = 40;

struct Size {
  int rows = 25;
  int cols = 80;
  bool holds_screen() const { return rows >= 25 && cols >= 80; }
};

// The window sizes before each step: mostly unchanged, now and then
// another that holds the 80 x 25 screen, and sometimes first one too small
// for it, where the backend shows what size it needs instead.
std::vector<std::vector<Size>> sizes_for(unsigned seed) {
  const Size kLarge[] = {{25, 80}, {26, 81}, {30, 100}, {25, 120}, {40, 80}};
  const Size kSmall[] = {{24, 80}, {25, 79}, {20, 60}};
  std::mt19937 rng(seed * 7919U + 1U);
  std::vector<std::vector<Size>> plan;
  Size now = kLarge[0];
  for (int step = 0; step < kSteps; ++step) {
    std::vector<Size> before;
    if (rng() % 12 == 0) before.push_back(kSmall[rng() % std::size(kSmall)]);
    if (rng() % 5 == 0) now = kLarge[rng() % std::size(kLarge)];
    before.push_back(now);
    plan.push_back(before);
  }
  return plan;
}

// The size notice begins with the first and ends with the second text,
// whatever width it is wrapped to.
bool notice_shows(PtySession& s, std::string_view text) {
  for (int r = 1; r <= s.picture().rows; ++r) {
    if (s.row(r).find(text) != std::string::npos) return true;
  }
  return false;
}
bool notice_begun(PtySession& s) { return notice_shows(s, "needs a terminal of 80 x 25"); }
bool notice_whole(PtySession& s) { return notice_begun(s) && notice_shows(s, "larger."); }

// What the terminal showed at the start of each step and in each window too
// small for the screen, drawn by the probe in `mode`.
std::vector<PtySession::Picture> pictures(unsigned seed, const std::string& mode) {
  PtySession::Options o;
  o.program = DRAW_PROBE;
  o.env.push_back("DRAW_PROBE_SEED=" + std::to_string(seed));
  o.env.push_back("DRAW_PROBE_MODE=" + mode);
  PtySession s(o);
  std::vector<PtySession::Picture> seen;
  s.on_bell([&] { seen.push_back(s.picture()); });
  int step = 0;
  for (const std::vector<Size>& sizes : sizes_for(seed)) {
    for (const Size& size : sizes) {
      const bool was_small = notice_begun(s);
      if (size.rows != s.picture().rows || size.cols != s.picture().cols) {
        s.resize(size.rows, size.cols);
      }
      // A key typed while the notice stands is dropped: each change of
      // the notice is waited for before the next key.
      if (!size.holds_screen()) {
        EXPECT_TRUE(s.wait_until_seen([&] { return notice_whole(s); }, "the size notice"));
        // Its cells stand once its last word does; where the cursor goes
        // after it may not have come yet, and no step depends on it.
        PtySession::Picture notice = s.picture();
        notice.cursor_row = notice.cursor_col = 0;
        seen.push_back(notice);
      } else if (was_small) {
        EXPECT_TRUE(s.wait_until_seen([&] { return !notice_begun(s); }, "the screen again"));
      }
    }
    s.type("n");
    EXPECT_TRUE(s.wait_for_bells(++step)) << mode << " step " << step;
    if (::testing::Test::HasFailure()) break;
  }
  s.type("q");
  EXPECT_EQ(s.wait_exit().code, 0) << mode;
  return seen;
}

std::string describe(const PtySession::CellLook& c) {
  return "\"" + c.text + "\"" + (c.bold ? " bold" : "") + " colour " + std::to_string(c.foreground);
}

// The first difference between two pictures, for the failure message.
std::string first_difference(const PtySession::Picture& drawn, const PtySession::Picture& full) {
  if (drawn.rows != full.rows || drawn.cols != full.cols) return "the sizes differ";
  for (std::size_t i = 0; i < drawn.cells.size(); ++i) {
    if (drawn.cells[i] == full.cells[i]) continue;
    const auto row = static_cast<int>(i) / drawn.cols + 1;
    const auto col = static_cast<int>(i) % drawn.cols + 1;
    return "row " + std::to_string(row) + ", column " + std::to_string(col) + ": " +
           describe(drawn.cells[i]) + " drawn, " + describe(full.cells[i]) + " in a full redraw";
  }
  return "the cursor: row " + std::to_string(drawn.cursor_row) + ", column " +
         std::to_string(drawn.cursor_col) + " drawn, row " + std::to_string(full.cursor_row) +
         ", column " + std::to_string(full.cursor_col) + " in a full redraw";
}

TEST(Drawing, ChangedCellsShowWhatAFullRedrawShows) {
  for (unsigned seed : {1U, 2U}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const auto drawn = pictures(seed, "changed");
    const auto full = pictures(seed, "full");
    ASSERT_GE(drawn.size(), static_cast<std::size_t>(kSteps));
    ASSERT_EQ(full.size(), drawn.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      ASSERT_TRUE(drawn[i] == full[i])
          << "picture " << i + 1 << ": " << first_difference(drawn[i], full[i]);
    }
  }
}

}  // namespace
}  // namespace quillet::testing

// The progress bar of quillet add fits the terminal it is drawn on: it is
// redrawn in place, which a line that wraps would garble.
#include "cli/internal/add_progress.h"

#include <gtest/gtest.h>

namespace quillet::cli {
namespace {

TEST(AddProgress, TheBarFitsTheTerminalsWidth) {
  using std::chrono::seconds;
  struct Case {
    int columns;
    std::uint64_t done;
    std::string bar;
  } cases[] = {
      {80, 50, "[###############               ] 50/100  0:42 left"},
      {40, 50, "[#########          ] 50/100  0:42 left"},
      {20, 50, "[#####     ] 50/100"},  // no room for the time left
      {10, 50, "50/100"},               // nor for a bar
      {5, 50, "50/1"},
      {40, 0, "[                              ] 0/100"},
      {40, 100, "[#############################] 100/100"},
  };
  for (const Case& c : cases) {
    const std::string bar = AddProgress::bar_text(c.done, 100, seconds(42), c.columns);
    EXPECT_EQ(bar, c.bar) << c.columns;
    EXPECT_LT(bar.size(), static_cast<std::size_t>(c.columns)) << c.columns;
  }
}

}  // namespace
}  // namespace quillet::cli

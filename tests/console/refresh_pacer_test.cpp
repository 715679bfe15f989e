#include "console/refresh_pacer.h"

#include <gtest/gtest.h>

namespace quillet::console {
namespace {

using std::chrono::milliseconds;
constexpr RefreshPacer::Clock::time_point kStart{std::chrono::seconds(100)};

// Refreshes that follow each other closely are drawn once per interval;
// the first one after a key is always drawn at once.
TEST(RefreshPacer, DrawsAtMostOncePerIntervalExceptAfterAKey) {
  RefreshPacer pacer;
  EXPECT_TRUE(pacer.due(kStart));  // nothing drawn yet
  pacer.drawn(kStart);
  EXPECT_FALSE(pacer.due(kStart + milliseconds(1)));
  EXPECT_FALSE(pacer.due(kStart + RefreshPacer::kInterval - milliseconds(1)));
  EXPECT_TRUE(pacer.due(kStart + RefreshPacer::kInterval));

  pacer.drawn(kStart + milliseconds(40));
  pacer.key_read();
  EXPECT_TRUE(pacer.due(kStart + milliseconds(41)));
  pacer.drawn(kStart + milliseconds(41));
  EXPECT_FALSE(pacer.due(kStart + milliseconds(42)));
}

}  // namespace
}  // namespace quillet::console

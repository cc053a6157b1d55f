/*
 * Traces one process through a burst, its ceiling and a reset, then checks that another process
 * keeps its own state.
 */
#include "engine/tracker/destroy_burst.h"

#include <gtest/gtest.h>

namespace vitrail {
namespace {

using lumora::runtime::seconds;

TEST(DestroyBurstTrackerTest, WaitsDoubleWithinABurstUpToTheCeilingAndStartOverAfterAGap) {
  const struct {
    double at;
    double wait;
    std::int64_t count;
  } steps[] = {
      {0.0, 0.05, 1}, {0.1, 0.1, 2},  {0.2, 0.2, 3},  {0.3, 0.4, 4}, {0.4, 0.8, 5},
      {0.5, 0.8, 6},  {2.0, 0.8, 7},  // exactly the gap apart still counts as the same burst
      {3.6, 0.05, 1}, {3.7, 0.1, 2},
  };
  DestroyBurstTracker tracker;
  for (const auto& step : steps) {
    const auto result = tracker.record(7, seconds(step.at));
    EXPECT_EQ(result.interval, seconds(step.wait)) << "at " << step.at;
    EXPECT_EQ(result.eventCount, step.count) << "at " << step.at;
  }
  EXPECT_EQ(tracker.record(8, seconds(3.7)).interval, seconds(0.05)) << "processes burst on their own";
  tracker.forget(7);
  // Forgetting pid 7 leaves only pid 8's entry.
  EXPECT_EQ(tracker.size(), 1U);
  tracker.clear();
  EXPECT_EQ(tracker.size(), 0U);
}

}  // namespace
}  // namespace vitrail

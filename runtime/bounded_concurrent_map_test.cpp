#include "runtime/bounded_concurrent_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "runtime/sleep.h"
#include "runtime/virtual_runtime.h"

namespace lumora::runtime {
namespace {

using ::testing::ElementsAre;

// Each item's last digit is the number of seconds its child sleeps; the child yields the item —
// nothing for odd items above 10 or when its sleep was cut short; item 92 throws.
class BoundedConcurrentMapTest : public ::testing::Test {
 protected:
  Task<std::optional<int>> child(int item) {
    ++started;
    ++running;
    maxRunning = std::max(maxRunning, running);
    const bool full = co_await sleepFor(seconds(item % 10));
    --running;
    if (item == 92) throw std::runtime_error("build failed");
    if (!full || (item > 10 && item % 2 == 1)) co_return std::nullopt;
    co_return item;
  }

  TaskHandle<void> map(std::vector<int> items, std::size_t limit) {
    return spawn(rt.pool(), asTask([this, items = std::move(items), limit]() -> Task<void> {
                   try {
                     result = co_await boundedConcurrentMap(
                         items, limit, [this](int item) { return child(item); });
                   } catch (const std::runtime_error& e) {
                     error = e.what();
                   }
                 }));
  }

  VirtualRuntime rt;
  int started = 0;
  int running = 0;
  int maxRunning = 0;
  std::vector<int> result;
  std::string error;
};

TEST_F(BoundedConcurrentMapTest, RespectsTheLimitAndCollectsInCompletionOrder) {
  map({4, 1, 2, 3, 13, 15}, 2);
  rt.advanceBy(seconds(30));
  // t0: 4,1  t1: 1 done, 2 starts  t3: 2 done, 3 starts  t4: 4 done, 13 starts  t6: 3 done,
  // 15 starts  t7: 13 done (none)  t11: 15 done (none... odd above 10)
  EXPECT_THAT(result, ElementsAre(1, 2, 4, 3));
  EXPECT_EQ(maxRunning, 2);
  EXPECT_EQ(started, 6);
}

TEST_F(BoundedConcurrentMapTest, LimitAboveTheItemCountStartsAllAtOnce) {
  map({3, 1, 2}, 8);
  rt.advanceBy(seconds(5));
  EXPECT_THAT(result, ElementsAre(1, 2, 3));
  EXPECT_EQ(maxRunning, 3);
}

TEST_F(BoundedConcurrentMapTest, EmptyInputGivesEmptyResult) {
  auto handle = map({}, 4);
  rt.runUntilIdle();
  EXPECT_TRUE(handle.isFinished());
  EXPECT_TRUE(result.empty());
}

TEST_F(BoundedConcurrentMapTest, CancellationStopsStartingItemsAndReturnsWhatWasCollected) {
  auto handle = map({1, 5, 2, 2, 2}, 2);
  rt.advanceBy(seconds(2.5));  // 1 done at 1 s, the first 2 started then; it ends at 3 s
  handle.cancel();
  rt.runUntilIdle();
  EXPECT_TRUE(handle.isFinished());
  EXPECT_THAT(result, ElementsAre(1));
  EXPECT_EQ(started, 3);
  EXPECT_EQ(running, 0) << "running children are cancelled with the parent";
  EXPECT_FALSE(rt.hasPendingWork());
}

TEST_F(BoundedConcurrentMapTest, ChildFailureCancelsTheOthersAndPropagates) {
  map({5, 92, 1}, 2);  // 92 sleeps 2 s, then throws
  rt.advanceBy(seconds(1));
  EXPECT_TRUE(error.empty());
  rt.advanceBy(seconds(1));
  EXPECT_EQ(error, "build failed");
  EXPECT_EQ(started, 2) << "no item starts after a failure";
  EXPECT_EQ(running, 0) << "the other child was cancelled";
  EXPECT_EQ(rt.now(), seconds(2));
}

}  // namespace
}  // namespace lumora::runtime

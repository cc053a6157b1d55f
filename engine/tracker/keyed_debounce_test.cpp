// The keyed debounce on its own: bursts, kept operations, the hop through the queue, cancelling.

#include "engine/tracker/keyed_debounce.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/sleep.h"
#include "runtime/virtual_runtime.h"

namespace vitrail {
namespace {

using lumora::runtime::seconds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class KeyedDebounceTest : public ::testing::Test {
 protected:
  std::string now() const { return std::to_string(lumora::runtime::toSeconds(runtime.now())).substr(0, 4); }
  // An operation that notes its name and the time it ran.
  KeyedDebounce::Operation note(std::string name) {
    return [this, name] { return noteTask(this, name); };
  }
  static lumora::runtime::Task<void> noteTask(KeyedDebounceTest* test, std::string name) {
    test->ran.push_back(name + "@" + test->now());
    co_return;
  }
  // An operation that finishes at once, noting its name and the time.
  KeyedDebounce::Operation noteNow(std::string name) {
    return [this, name] { ran.push_back(name + "@" + now()); };
  }
  // An operation that waits a second, then notes whether its run was cancelled meanwhile.
  KeyedDebounce::Operation slow(std::string name) {
    return [this, name] { return slowTask(this, name); };
  }
  static lumora::runtime::Task<void> slowTask(KeyedDebounceTest* test, std::string name) {
    const bool slept = co_await lumora::runtime::sleepFor(seconds(1));
    const std::string how = slept ? " slept" : " cancelled";
    test->ran.push_back(name + how + "@" + test->now());
  }

  lumora::runtime::VirtualRuntime runtime;
  lumora::runtime::ScopedRuntime scope{runtime};
  std::shared_ptr<lumora::runtime::SerialQueue> queue = runtime.makeSerialQueue("com.vitrail.ax");
  KeyedDebounce debounce{queue};
  std::vector<std::string> ran;
};

TEST_F(KeyedDebounceTest, ABurstRunsEveryOperationOnceAfterTheLastCall) {
  debounce.debounce("k", seconds(0.3), note("a"));
  runtime.advanceBy(seconds(0.2));
  debounce.debounce("k", seconds(0.3), note("b"));
  debounce.debounce("other", seconds(0.1), note("c"));
  EXPECT_EQ(debounce.pendingOperationCount(), 3U);
  runtime.advanceBy(seconds(1));
  EXPECT_THAT(ran, ElementsAre("c@0.30", "a@0.50", "b@0.50"));
  EXPECT_EQ(debounce.pendingOperationCount(), 0U);
}

TEST_F(KeyedDebounceTest, RunsOnlyAfterWorkAlreadyQueuedOnTheHopQueue) {
  debounce.debounce("k", seconds(0.1), note("debounced"));
  // Work that reached the queue just before the wait ended, and is due with it.
  queue->postAfter(seconds(0.1), [this] { ran.push_back("queued"); });
  runtime.advanceBy(seconds(1));
  EXPECT_THAT(ran, ElementsAre("queued", "debounced@0.10"));
}

TEST_F(KeyedDebounceTest, CancellingDropsQueuedOperationsUnrun) {
  debounce.debounce("k", seconds(0.3), note("a"));
  debounce.cancelAll();
  EXPECT_EQ(debounce.pendingOperationCount(), 0U);
  runtime.advanceBy(seconds(1));
  EXPECT_THAT(ran, IsEmpty());
  debounce.debounce("k", seconds(0.3), note("b"));
  runtime.advanceBy(seconds(1));
  EXPECT_THAT(ran, ElementsAre("b@1.30"));
}

// Operations that finish at once and ones that are awaited keep their places in the queue.
TEST_F(KeyedDebounceTest, ImmediateAndAwaitedOperationsRunInTheOrderTheyWereQueued) {
  debounce.debounce("k", seconds(0.3), noteNow("first"));
  debounce.debounce("k", seconds(0.3), slow("awaited"));
  debounce.debounce("k", seconds(0.3), noteNow("last"));
  runtime.advanceBy(seconds(2));
  EXPECT_THAT(ran, ElementsAre("first@0.30", "awaited slept@1.30", "last@1.30"));
  EXPECT_EQ(debounce.pendingOperationCount(), 0U);
}

TEST_F(KeyedDebounceTest, ANewerCallCancelsARunAtWorkWhoseTakenOperationsStillRun) {
  debounce.debounce("k", seconds(0.1), slow("slow"));
  debounce.debounce("k", seconds(0.1), noteNow("taken with it"));
  runtime.advanceBy(seconds(0.5));
  debounce.debounce("k", seconds(0.1), noteNow("newer"));
  runtime.advanceBy(seconds(2));
  EXPECT_THAT(ran, ElementsAre("slow cancelled@0.50", "taken with it@0.50", "newer@0.60"));
}

}  // namespace
}  // namespace vitrail

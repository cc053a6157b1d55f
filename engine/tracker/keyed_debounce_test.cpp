// The keyed debounce on its own: bursts, kept operations, the hop through the queue, cancelling.

#include "engine/tracker/keyed_debounce.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/virtual_runtime.h"

namespace vitrail {
namespace {

using lumora::runtime::seconds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class KeyedDebounceTest : public ::testing::Test {
 protected:
  // An operation that notes its name and the time it ran.
  KeyedDebounce::Operation note(std::string name) {
    return [this, name] { return noteTask(this, name); };
  }
  static lumora::runtime::Task<void> noteTask(KeyedDebounceTest* test, std::string name) {
    test->ran.push_back(name + "@" + std::to_string(lumora::runtime::toSeconds(test->runtime.now())).substr(0, 4));
    co_return;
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

}  // namespace
}  // namespace vitrail

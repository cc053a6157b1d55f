/*
 * Tests a simulated runtime whose clock moves only through advanceBy, runUntilIdle and blockFor.
 * It drives a main executor, a pool and named serial queues. The fixture's helpers build work that
 * appends "label@seconds:name" to a shared log, so one list shows each run's order, executor and
 * virtual time. The tests cover time-ordered dispatch, cancellation and blocking calls made inside
 * work, including what other executors do meanwhile and how nested blocks unwind. They also cover
 * which executor is current, serial-queue lifetime and, through BeforeWaitingTest, the main loop's
 * before-waiting observers.
 */
#include "runtime/virtual_runtime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/spawn.h"
#include "runtime/task.h"

namespace lumora::runtime {
namespace {

using ::testing::ElementsAre;

class VirtualRuntimeTest : public ::testing::Test {
 protected:
  // Records "label@seconds:name" so order, place and time of each run show in one list; the
  // label is marked when the work does not run as the executor's own.
  std::function<void()> record(Executor& executor, std::string name) {
    // The executor is captured by reference, so it must outlive the returned function. The name is
    // moved in once and reused on each call.
    return [this, &executor, name = std::move(name)] {
      // isCurrent() is read when the work runs, not when it is built. Time is cut to whole
      // seconds, so 1.7 s logs as "@1".
      log.push_back(std::string(executor.label()) + (executor.isCurrent() ? "" : " (not current)") + "@" +
                    std::to_string(static_cast<int>(toSeconds(rt.now()))) + ":" + name);
    };
  }
  // Work that makes a call taking `s` seconds, recorded before and after.
  std::function<void()> blocking(Executor& executor, std::string name, int s) {
    return [this, &executor, name = std::move(name), s] {
      record(executor, name + " blocks")();
      // Inside work this is a blocking call: the tests below show other executors' work running
      // while it lasts.
      rt.blockFor(seconds(s));
      record(executor, name + " returns")();
    };
  }

  // Shared by both helpers and by every test's expectations about time.
  VirtualRuntime rt;
  std::vector<std::string> log;
};

// Trace: d has no delay and runs at 0. b and e tie at 1 on the queue and run in posting order. a
// and c tie at 2; a was posted first, so main's runs before the pool's. "late" is due at 5, past
// the target of 3, so it stays pending, and the clock stops at exactly 3.
TEST_F(VirtualRuntimeTest, RunsDueWorkInTimeOrderWithTiesInPostingOrder) {
  auto queue = rt.makeSerialQueue("com.example.q");
  rt.main().postAfter(seconds(2), record(rt.main(), "a"));
  queue->postAfter(seconds(1), record(*queue, "b"));
  rt.pool().postAfter(seconds(2), record(rt.pool(), "c"));
  rt.main().post(record(rt.main(), "d"));
  queue->postAfter(seconds(1), record(*queue, "e"));
  rt.main().postAfter(seconds(5), record(rt.main(), "late"));

  rt.advanceBy(seconds(3));

  EXPECT_THAT(log, ElementsAre("main@0:d", "com.example.q@1:b", "com.example.q@1:e", "main@2:a",
                               "pool@2:c"));
  EXPECT_EQ(rt.now(), seconds(3));
}

TEST_F(VirtualRuntimeTest, WorkPostedWhileAdvancingIsDueRelativeToItsOwnTime) {
  // The inner post happens at 1, so its one-second delay makes x due at 2, not at 1.
  rt.main().postAfter(seconds(1), [&] { rt.main().postAfter(seconds(1), record(rt.main(), "x")); });
  rt.advanceBy(seconds(3));
  EXPECT_THAT(log, ElementsAre("main@2:x"));
}

// runUntilIdle never moves the clock. It runs what is due now, plus work that work posts without
// delay. "later" stays pending.
TEST_F(VirtualRuntimeTest, RunUntilIdleRunsOnlyDueWorkAndWhatItPostsWithoutDelay) {
  rt.main().post([&] { rt.pool().post(record(rt.pool(), "chained")); });
  rt.main().postAfter(seconds(1), record(rt.main(), "later"));
  rt.runUntilIdle();
  EXPECT_THAT(log, ElementsAre("pool@0:chained"));
  EXPECT_EQ(rt.now(), Duration::zero());
  EXPECT_TRUE(rt.hasPendingWork());
}

TEST_F(VirtualRuntimeTest, CancelledWorkNeverRuns) {
  auto delayed = rt.main().postAfter(seconds(1), record(rt.main(), "delayed"));
  auto immediate = std::make_shared<WorkItem>(record(rt.main(), "immediate"));
  // Cancelling after posting but before the item runs is enough to skip it.
  rt.main().postItem(immediate);
  immediate->cancel();
  // This runs at 0 and cancels the delayed item before its time of 1, so nothing is left pending.
  rt.main().post([&] { delayed->cancel(); });
  rt.advanceBy(seconds(2));
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(rt.hasPendingWork());
}

TEST_F(VirtualRuntimeTest, BlockForOutsideAnyWorkMovesBothClocksWithoutRunningWork) {
  const WallTime start = rt.clock().wallNow();
  rt.main().postAfter(seconds(1), record(rt.main(), "due during the block"));
  // Outside any work, blockFor moves the virtual and wall clocks together and runs nothing. The
  // item due at 1 only runs at 5, through runUntilIdle.
  rt.blockFor(seconds(5));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(rt.now(), seconds(5));
  EXPECT_EQ(rt.clock().wallNow() - start, seconds(5));
  rt.runUntilIdle();
  EXPECT_THAT(log, ElementsAre("main@5:due during the block"));
}

TEST_F(VirtualRuntimeTest, AdvanceEndsLaterWhenWorkBlocksBeyondTheTarget) {
  // The block starts at 1 and lasts 10, so the advance ends at 11 even though its target was 2.
  rt.main().postAfter(seconds(1), [&] { rt.blockFor(seconds(10)); });
  rt.advanceBy(seconds(2));
  EXPECT_EQ(rt.now(), seconds(11));
}

// --- blocking calls made by work ---

TEST_F(VirtualRuntimeTest, OtherExecutorsGoOnInTimeOrderWhileAPoolItemIsBlocked) {
  auto queue = rt.makeSerialQueue("q");
  // p blocks from 0 to 3. Meanwhile the queue's item and a second pool item run at 1, so one
  // blocked pool item does not hold the pool back. Work due at 3 runs before p's call returns at
  // that same instant.
  rt.pool().post(blocking(rt.pool(), "p", 3));
  rt.main().postAfter(seconds(2), record(rt.main(), "b"));
  queue->postAfter(seconds(1), record(*queue, "a"));
  rt.pool().postAfter(seconds(1), record(rt.pool(), "another pool item"));
  rt.main().postAfter(seconds(3), record(rt.main(), "due as the call ends"));
  rt.main().postAfter(seconds(4), record(rt.main(), "after"));

  rt.advanceBy(seconds(5));

  EXPECT_THAT(log, ElementsAre("pool@0:p blocks", "q@1:a", "pool@1:another pool item", "main@2:b",
                               "main@3:due as the call ends", "pool@3:p returns", "main@4:after"));
}

TEST_F(VirtualRuntimeTest, ASerialExecutorsLaterWorkWaitsForItsBlockedItem) {
  auto queue = rt.makeSerialQueue("q");
  auto other = rt.makeSerialQueue("other");
  // q's item blocks from 0 to 2, and its follower waits. main's block runs from 1 to 2 inside it.
  // When both end at 2, the later block returns first and main's queued item runs before q's call
  // returns.
  queue->post(blocking(*queue, "q", 2));
  queue->post(record(*queue, "queued behind it"));
  other->postAfter(seconds(1), record(*other, "a"));
  rt.main().postAfter(seconds(1), blocking(rt.main(), "m", 1));
  rt.main().postAfter(seconds(1), record(rt.main(), "queued behind main"));

  rt.advanceBy(seconds(3));

  EXPECT_THAT(log, ElementsAre("q@0:q blocks", "other@1:a", "main@1:m blocks", "main@2:m returns",
                               "main@2:queued behind main", "q@2:q returns", "q@2:queued behind it"));
}

TEST_F(VirtualRuntimeTest, NestedBlocksEndInnermostFirst) {
  auto queue = rt.makeSerialQueue("q");
  rt.pool().post(blocking(rt.pool(), "outer", 2));
  // The outer call cannot return before this inner one, so outer returns at 4 rather than 2.
  // "innermost" runs from 3 to 4. "waits for inner" is due at 2 but runs only once inner returns
  // at 4. The clock then reaches the target of 6.
  queue->postAfter(seconds(1), blocking(*queue, "inner", 3));  // ends after the outer call would have
  rt.main().postAfter(seconds(3), blocking(rt.main(), "innermost", 1));
  queue->postAfter(seconds(2), record(*queue, "waits for inner"));

  rt.advanceBy(seconds(6));

  EXPECT_THAT(log, ElementsAre("pool@0:outer blocks", "q@1:inner blocks", "main@3:innermost blocks",
                               "main@4:innermost returns", "q@4:inner returns", "q@4:waits for inner",
                               "pool@4:outer returns"));
  EXPECT_EQ(rt.now(), seconds(6));
}

TEST_F(VirtualRuntimeTest, WorkNestedInABlockedTaskRunsOutsideThatTask) {
  std::vector<bool> cancelledAsSeen;
  // The task is cancelled before it starts. Inside it, isCancelled() is true before and after the
  // block. The main work it posts runs during the block, outside the task, and sees false.
  auto blockedTask = [&]() -> Task<void> {
    rt.main().post([&] { cancelledAsSeen.push_back(isCancelled()); });
    cancelledAsSeen.push_back(isCancelled());
    rt.blockFor(seconds(1));
    cancelledAsSeen.push_back(isCancelled());
    co_return;
  };
  auto task = blockedTask();
  auto handle = spawn(rt.pool(), std::move(task));
  handle.cancel();
  rt.runUntilIdle();
  EXPECT_THAT(cancelledAsSeen, ElementsAre(true, false, true));
}

TEST_F(VirtualRuntimeTest, WallClockStartsAtTheGivenDate) {
  EXPECT_EQ(std::chrono::system_clock::to_time_t(VirtualRuntime::defaultStart()), 1740820500);
  // With the epoch plus one hour as the start, absolute seconds reads 3600. The continuous clock
  // still starts at zero.
  VirtualRuntime other(WallTime{} + std::chrono::hours(1));
  EXPECT_DOUBLE_EQ(other.clock().absoluteSeconds(), 3600.0);
  EXPECT_EQ(other.clock().continuousNow(), Duration::zero());
}

// Each check runs once inside each executor's work and once outside all work. Outside, no executor
// is current, which gives the empty last entry.
TEST_F(VirtualRuntimeTest, EachExecutorIsCurrentOnlyWhileItsWorkRuns) {
  auto queue = rt.makeSerialQueue("q");
  std::vector<std::string> seen;
  auto where = [&] {
    std::string s;
    if (rt.main().isCurrent()) s += "main ";
    if (rt.pool().isCurrent()) s += "pool ";
    if (queue->isCurrent()) s += "q ";
    seen.push_back(s);
  };
  rt.main().post(where);
  rt.pool().post(where);
  queue->post(where);
  rt.runUntilIdle();
  where();
  EXPECT_THAT(seen, ElementsAre("main ", "pool ", "q ", ""));
  EXPECT_EQ(rt.main().label(), "main");
  EXPECT_EQ(rt.pool().label(), "pool");
}

// Work posted by the queue's own work goes behind "2", which was already queued.
TEST_F(VirtualRuntimeTest, SerialQueueRunsInPostingOrderIncludingWorkPostedByItsOwnWork) {
  auto queue = rt.makeSerialQueue("q");
  queue->post([&] {
    log.push_back("1");
    queue->post([&] { log.push_back("3"); });
  });
  queue->post([&] { log.push_back("2"); });
  rt.runUntilIdle();
  EXPECT_THAT(log, ElementsAre("1", "2", "3"));
}

// Dropping the caller's pointer does not lose the queue's pending work; the runtime still runs it.
TEST_F(VirtualRuntimeTest, QueueDroppedByItsOwnerStillRunsItsPendingWork) {
  auto queue = rt.makeSerialQueue("q");
  queue->post(record(*queue, "pending"));
  queue.reset();
  rt.runUntilIdle();
  EXPECT_THAT(log, ElementsAre("q@0:pending"));
}

// Once the runtime is gone, neither the pending item nor one posted afterwards ever runs.
TEST_F(VirtualRuntimeTest, QueueOutlivingTheRuntimeDropsWork) {
  std::shared_ptr<SerialQueue> queue;
  {
    VirtualRuntime inner;
    queue = inner.makeSerialQueue("q");
    queue->post([&] { log.push_back("never"); });
  }
  queue->post([&] { log.push_back("never"); });
  EXPECT_TRUE(log.empty());
}

// Adds a main-loop observer that logs "idle@seconds" each time it is called. The token keeps it
// registered until the token is reset.
class BeforeWaitingTest : public VirtualRuntimeTest {
 protected:
  void SetUp() override {
    token = rt.main().addBeforeWaitingObserver([this] {
      log.push_back("idle@" + std::to_string(static_cast<int>(toSeconds(rt.now()))));
    });
  }
  std::unique_ptr<LoopObserver> token;
};

TEST_F(BeforeWaitingTest, RunUntilIdleCallsObserversOnceAfterTheDueWork) {
  rt.main().post(record(rt.main(), "work"));
  rt.runUntilIdle();
  // Observers are called on each runUntilIdle, even when no work is due.
  rt.runUntilIdle();
  EXPECT_THAT(log, ElementsAre("main@0:work", "idle@0", "idle@0"));
}

// Observers are called once after the instant 1, which ran both a and b, once after 2, and again
// at the end at 4, where there was no work.
TEST_F(BeforeWaitingTest, AdvanceCallsObserversAfterEachInstantWithWorkAndAtTheEnd) {
  rt.main().postAfter(seconds(1), record(rt.main(), "a"));
  rt.pool().postAfter(seconds(1), record(rt.pool(), "b"));
  rt.main().postAfter(seconds(2), record(rt.main(), "c"));
  rt.advanceBy(seconds(4));
  EXPECT_THAT(log, ElementsAre("main@1:a", "pool@1:b", "idle@1", "main@2:c", "idle@2", "idle@4"));
}

TEST_F(BeforeWaitingTest, WorkPostedByAnObserverRunsAndTheLoopGoesIdleAgain) {
  bool posted = false;
  // The flag makes this observer post only once. Otherwise every idle call would post again and
  // the loop would never settle.
  auto second = rt.main().addBeforeWaitingObserver([&] {
    if (!posted) rt.main().post(record(rt.main(), "from observer"));
    posted = true;
  });
  rt.runUntilIdle();
  EXPECT_THAT(log, ElementsAre("idle@0", "main@0:from observer", "idle@0"));
}

// During the pool block from 0 to 2, main work still runs at 1 and observers follow it. During
// main's block from 3 to 5, the pool's b runs at 4, but no observer call comes until main returns
// at 5.
TEST_F(BeforeWaitingTest, ObserversRunDuringAPoolBlockButNotWhileMainWorkIsBlocked) {
  rt.pool().post(blocking(rt.pool(), "p", 2));
  rt.main().postAfter(seconds(1), record(rt.main(), "a"));
  rt.main().postAfter(seconds(3), blocking(rt.main(), "m", 2));
  rt.pool().postAfter(seconds(4), record(rt.pool(), "b"));

  rt.advanceBy(seconds(6));

  EXPECT_THAT(log, ElementsAre("pool@0:p blocks", "main@1:a", "idle@1", "pool@2:p returns", "idle@2",
                               "main@3:m blocks", "pool@4:b", "main@5:m returns", "idle@5", "idle@6"));
}

TEST_F(BeforeWaitingTest, AnObserverThatBlocksHoldsMainWorkBack) {
  bool blocked = false;
  auto blockingObserver = rt.main().addBeforeWaitingObserver([&] {
    // exchange returns the previous value, so only the first call blocks.
    if (std::exchange(blocked, true)) return;
    log.push_back("observer blocks");
    // The block runs from 0 to 2. The pool's item runs at 1, but main's item due at 1 waits until
    // the observer returns at 2.
    rt.blockFor(seconds(2));
  });
  rt.main().postAfter(seconds(1), record(rt.main(), "main"));
  rt.pool().postAfter(seconds(1), record(rt.pool(), "pool"));
  rt.runUntilIdle();
  EXPECT_THAT(log, ElementsAre("idle@0", "observer blocks", "pool@1:pool", "main@2:main", "idle@2"));
}

TEST_F(BeforeWaitingTest, RemovedObserverIsNotCalledAgainEvenFromInsideACall) {
  auto self = std::make_shared<std::unique_ptr<LoopObserver>>();
  int calls = 0;
  *self = rt.main().addBeforeWaitingObserver([&calls, self] {
    ++calls;
    self->reset();
  });
  rt.runUntilIdle();
  // This removes the fixture's observer, so the second runUntilIdle logs nothing.
  token.reset();
  rt.runUntilIdle();
  EXPECT_EQ(calls, 1);
  EXPECT_THAT(log, ElementsAre("idle@0"));
}

}  // namespace
}  // namespace lumora::runtime

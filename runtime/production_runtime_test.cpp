/*
 * Exercises ProductionRuntime with real threads: serial-queue order and exclusivity, delayed and
 * cancelled items, current-executor tracking, both ways of driving the main executor, tasks that
 * sleep and hop executors, and dropping work at shutdown. Tests wait on promises, latches or
 * futures rather than on fixed sleeps.
 */
#include "runtime/production_runtime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <vector>

#include "runtime/run_on.h"
#include "runtime/sleep.h"
#include "runtime/spawn.h"

namespace lumora::runtime {
namespace {

using ::testing::ElementsAre;

class ProductionRuntimeTest : public ::testing::Test {
 protected:
  // Four workers, so successive drains of one queue can land on different threads.
  ProductionRuntime rt{{.poolThreads = 4}};
};

TEST_F(ProductionRuntimeTest, SerialQueueRunsItemsOneAtATimeInPostingOrder) {
  auto queue = rt.makeSerialQueue("q");
  // Far more than one drain turn of 16 items, so order and exclusion are checked across
  // resubmitted drains; order is unsynchronised and relies on that exclusion.
  constexpr int kItems = 2000;
  std::vector<int> order;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::promise<void> done;
  for (int i = 0; i < kItems; ++i) {
    queue->post([&, i] {
      if (inside.fetch_add(1) != 0) overlapped = true;
      order.push_back(i);
      inside.fetch_sub(1);
      if (i == kItems - 1) done.set_value();
    });
  }
  done.get_future().wait();
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(order.size(), static_cast<std::size_t>(kItems));
  for (int i = 0; i < kItems; ++i) ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST_F(ProductionRuntimeTest, DelayedItemsRunInDueOrderWithTiesInPostingOrder) {
  auto queue = rt.makeSerialQueue("q");
  std::vector<std::string> order;
  std::promise<void> done;
  const auto ms = [](int n) { return std::chrono::milliseconds(n); };
  queue->postAfter(ms(20), [&] { order.push_back("c"); });
  queue->postAfter(ms(5), [&] { order.push_back("a"); });
  queue->postAfter(ms(20), [&] { order.push_back("d"); });
  queue->postAfter(ms(10), [&] { order.push_back("b"); });
  // Posted last among the 20 ms ties, so it runs after c and d and the order is complete when done
  // is set.
  queue->postAfter(ms(20), [&] { done.set_value(); });
  done.get_future().wait();
  EXPECT_THAT(order, ElementsAre("a", "b", "c", "d"));
}

TEST_F(ProductionRuntimeTest, CancelledItemNeverRuns) {
  auto queue = rt.makeSerialQueue("q");
  std::latch release(1);
  std::atomic<bool> ran{false};
  std::promise<void> done;
  // Blocks the queue until release, so the next item is still waiting when it is cancelled; the
  // done item afterwards shows the queue moved past it.
  queue->post([&] { release.wait(); });
  auto item = std::make_shared<WorkItem>([&] { ran = true; });
  queue->postItem(item);
  item->cancel();
  release.count_down();
  queue->post([&] { done.set_value(); });
  done.get_future().wait();
  EXPECT_FALSE(ran);
}

TEST_F(ProductionRuntimeTest, ExecutorsKnowWhenTheyAreCurrent) {
  auto queue = rt.makeSerialQueue("com.example.q");
  std::promise<std::vector<bool>> seen;
  rt.pool().post([&] {
    queue->post([&] {
      // Inside a queue item only the queue is current, even though a pool item posted it.
      seen.set_value({queue->isCurrent(), rt.pool().isCurrent(), rt.main().isCurrent()});
    });
  });
  EXPECT_THAT(seen.get_future().get(), ElementsAre(true, false, false));
  EXPECT_FALSE(queue->isCurrent());
  EXPECT_EQ(queue->label(), "com.example.q");
}

TEST_F(ProductionRuntimeTest, MainLoopRunsWorkThenObserversAndEndsOnQuit) {
  std::vector<std::string> log;
  auto observer = rt.main().addBeforeWaitingObserver([&] {
    log.push_back(rt.main().isCurrent() ? "idle on main" : "idle elsewhere");
    // log already holds "work" because the loop runs ready items before observers, so the first
    // idle call makes the size 2 and asks a pool thread to quit; quit() wakes the waiting loop.
    if (log.size() == 2) rt.pool().post([&] { rt.quitMainLoop(); });
  });
  rt.main().post([&] { log.push_back("work"); });
  rt.runMainLoop();
  // Observers may run again before the quit is seen, so only the first two entries are checked.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "work");
  EXPECT_EQ(log[1], "idle on main");
}

TEST_F(ProductionRuntimeTest, QuitBeforeTheLoopRunsEndsTheNextRunAtOnce) {
  rt.quitMainLoop();
  // The stored quit ends this run at once, and since it was consumed the next run lasts until its
  // 1 ms deadline.
  EXPECT_TRUE(rt.runMainLoopFor(std::chrono::hours(1)));
  EXPECT_FALSE(rt.runMainLoopFor(std::chrono::milliseconds(1))) << "each quit ends one run";
}

TEST_F(ProductionRuntimeTest, ToolkitAdapterIsWokenAndProcessesMainWork) {
  std::promise<void> woken;
  std::atomic<int> wakeUps{0};
  rt.setMainWakeUp([&] {
    // Wake-ups may be coalesced, so only the first one fulfils the promise.
    if (wakeUps.fetch_add(1) == 0) woken.set_value();
  });
  bool ranOnMain = false;
  rt.pool().post([&] {
    rt.main().post([&] { ranOnMain = rt.main().isCurrent(); });
    rt.main().post([] {});
  });
  woken.get_future().wait();
  // Both items may not have arrived yet; keep processing until both ran.
  std::size_t processed = 0;
  while (processed < 2) processed += rt.processDueMainWork();
  EXPECT_TRUE(ranOnMain);
  EXPECT_EQ(processed, 2u);
}

TEST_F(ProductionRuntimeTest, TasksSleepHopAndResumeOnTheirExecutor) {
  auto queue = rt.makeSerialQueue("q");
  std::promise<std::vector<bool>> seen;
  // Expects the task back on the pool after a sleep or a runOn hop, and the runOn body on the
  // queue; an empty runOn result counts as false.
  auto handle = spawn(rt.pool(), asTask([&]() -> Task<void> {
                        const bool slept = co_await sleepFor(std::chrono::milliseconds(1));
                        const bool poolAfterSleep = rt.pool().isCurrent();
                        auto onQueue = co_await runOn(*queue, [&] { return queue->isCurrent(); });
                        seen.set_value({slept, poolAfterSleep, onQueue.value_or(false),
                                        rt.pool().isCurrent()});
                      }));
  EXPECT_THAT(seen.get_future().get(), ElementsAre(true, true, true, true));
}

TEST_F(ProductionRuntimeTest, CancellationWakesALongSleepAtOnce) {
  std::promise<void> sleeping;
  std::promise<bool> result;
  auto handle = spawn(rt.pool(), asTask([&]() -> Task<void> {
                        sleeping.set_value();
                        result.set_value(co_await sleepFor(std::chrono::hours(1)));
                      }));
  sleeping.get_future().wait();
  // The hour-long sleep must end at once, reporting false.
  handle.cancel();
  EXPECT_FALSE(result.get_future().get());
}

TEST(ProductionShutdownTest, DestroyingTheRuntimeDropsPendingWorkAndSuspendedTasks) {
  // Each pending piece of work holds a copy of token, so its use count shows whether that work was
  // destroyed.
  auto token = std::make_shared<int>(0);
  std::shared_ptr<SerialQueue> survivor;
  {
    ProductionRuntime rt{{.poolThreads = 2}};
    survivor = rt.makeSerialQueue("q");
    std::latch started(1);
    spawn(rt.pool(), [](std::shared_ptr<int> held, std::latch& go) -> Task<void> {
      go.count_down();
      co_await sleepFor(std::chrono::hours(1));
      *held = 1;
    }(token, started));
    started.wait();
    // No main loop runs and the delayed items are an hour away, so all of this is still pending
    // when the runtime is destroyed.
    rt.main().post([token] { *token = 2; });
    rt.pool().postAfter(std::chrono::hours(1), [token] { *token = 3; });
    survivor->postAfter(std::chrono::hours(1), [token] { *token = 4; });
  }
  EXPECT_EQ(*token, 0);
  EXPECT_EQ(token.use_count(), 1) << "every piece of pending work was destroyed";
  // survivor keeps the queue and Core alive past the runtime, but the queue was closed at
  // shutdown.
  survivor->post([token] { *token = 5; });
  EXPECT_EQ(token.use_count(), 1) << "a queue outliving its runtime drops new work";
}

TEST(ProductionShutdownTest, ShuttingDownAheadOfDestructionDropsPendingAndLaterWork) {
  ProductionRuntime rt{{.poolThreads = 2}};
  auto token = std::make_shared<int>(0);
  rt.pool().postAfter(std::chrono::hours(1), [token] { *token = 1; });
  rt.shutdown();
  EXPECT_EQ(token.use_count(), 1) << "pending work was dropped";
  rt.pool().post([token] { *token = 2; });
  rt.main().post([token] { *token = 3; });
  // A queue made after shutdown drops its work as well.
  rt.makeSerialQueue("late")->post([token] { *token = 4; });
  EXPECT_EQ(token.use_count(), 1) << "work posted afterwards is dropped";
  EXPECT_EQ(*token, 0);
  // Returns at once, since isShutDown is already set.
  rt.shutdown();  // and again, as the destructor does
}

}  // namespace
}  // namespace lumora::runtime

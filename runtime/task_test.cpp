/*
 * Tests for the coroutine task runtime, run on a VirtualRuntime so every case is single-threaded
 * and deterministic. Each test spawns tasks with the fixture's start() or spawn(), drives work
 * with runUntilIdle() or advanceBy(), and checks captured values or a log of strings. Logged times
 * are virtual continuous time, so they stay exact. The cases cover values and exceptions passing
 * through nested awaits and handles, sleeping and cancellation, runOn() onto a serial queue, and
 * the destruction of suspended frames when their runtime goes away.
 */
#include "runtime/task.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/run_on.h"
#include "runtime/sleep.h"
#include "runtime/spawn.h"
#include "runtime/virtual_runtime.h"

namespace lumora::runtime {
namespace {

using ::testing::ElementsAre;

class TaskTest : public ::testing::Test {
 protected:
  template <class T>
  TaskHandle<T> start(Task<T> task) {
    // Tests that use start() run their tasks on the main executor.
    return spawn(rt.main(), std::move(task));
  }
  // Keeps the first three characters of the seconds: 1.5 s prints "1.500000" and becomes "1.5", 2
  // s becomes "2.0". This reads right only below 10 s.
  std::string now() const { return std::to_string(toSeconds(rt.now())).substr(0, 3); }

  VirtualRuntime rt;
  std::vector<std::string> log;
};

Task<int> answer() { co_return 42; }
Task<int> doubled(Task<int> inner) { co_return 2 * co_await std::move(inner); }
// The throw comes before co_return. The exception reaches whoever awaits this task, not the caller
// that creates it.
Task<void> fail(std::string what) {
  throw std::runtime_error(what);
  co_return;
}
// Forwards the failure one level up, so the test sees it cross two awaits and a handle.
Task<int> failAfter(Task<void> failing) {
  co_await std::move(failing);
  co_return 0;
}

TEST_F(TaskTest, NestedTasksHandTheirValuesUp) {
  int seen = 0;
  // The lambda captures by reference, which holds because runUntilIdle() finishes the task before
  // the locals go away.
  start(asTask([&]() -> Task<void> { seen = co_await doubled(answer()); }));
  rt.runUntilIdle();
  EXPECT_EQ(seen, 84);
}

TEST_F(TaskTest, TaskStartsOnlyWhenSpawnedAndRunsOnItsExecutor) {
  bool ran = false;
  auto task = asTask([&]() -> Task<void> {
    ran = true;
    EXPECT_TRUE(rt.pool().isCurrent());
    co_return;
  });
  rt.runUntilIdle();
  EXPECT_FALSE(ran);
  auto handle = spawn(rt.pool(), std::move(task));
  // spawn() only posts the first run. Nothing runs until the runtime is driven.
  EXPECT_FALSE(ran);
  rt.runUntilIdle();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(handle.isFinished());
}

TEST_F(TaskTest, ExceptionsPropagateThroughAwaitsAndHandles) {
  std::string caught;
  auto failing = start(failAfter(fail("boom")));
  start(asTask([&]() -> Task<void> {
    try {
      co_await failing.value();
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
  }));
  rt.runUntilIdle();
  EXPECT_EQ(caught, "boom");
}

TEST_F(TaskTest, EveryAwaiterOfAHandleGetsTheValueWhenTheTaskEnds) {
  // The lambda is called at once and captures nothing, so the coroutine frame does not depend on
  // the lambda object, which is a temporary.
  auto slow = start([]() -> Task<std::string> {
    co_await sleepFor(seconds(1));
    co_return "done";
  }());
  // Both awaiters suspend on the same handle and must both wake when the sleep ends at 1.0 s.
  for (int i = 0; i < 2; ++i) {
    start(asTask([&]() -> Task<void> { log.push_back(co_await slow.value() + "@" + now()); }));
  }
  rt.advanceBy(seconds(2));
  EXPECT_THAT(log, ElementsAre("done@1.0", "done@1.0"));
}

TEST_F(TaskTest, AwaitingAFinishedTaskDoesNotSuspend) {
  auto quick = start(answer());
  // By now quick has finished, so the later await reads a stored result.
  rt.runUntilIdle();
  int seen = 0;
  start(asTask([&]() -> Task<void> { seen = co_await quick.value(); }));
  rt.runUntilIdle();
  EXPECT_EQ(seen, 42);
}

TEST_F(TaskTest, SleepEndsAfterTheFullTimeOnTheContinuousClock) {
  auto sleeper = start(asTask([&]() -> Task<void> {
    const bool full = co_await sleepFor(seconds(1.5));
    log.push_back(std::string(full ? "full" : "cut") + "@" + now());
    EXPECT_TRUE(rt.main().isCurrent());
  }));
  rt.advanceBy(seconds(1.4));
  EXPECT_TRUE(log.empty());
  // The advance ends at 2.4 s, but the clock stops at the timer's due time of 1.5 s, which is the
  // time the log shows.
  rt.advanceBy(seconds(1));
  EXPECT_THAT(log, ElementsAre("full@1.5"));
}

TEST_F(TaskTest, CancellingASleepingTaskWakesItAtOnceAndItSeesTheCancellation) {
  auto sleeper = start(asTask([&]() -> Task<void> {
    const bool full = co_await sleepFor(seconds(10));
    log.push_back(std::string(full ? "full" : "cut") + "@" + now() +
                  (isCancelled() ? " cancelled" : ""));
    EXPECT_THROW(checkCancellation(), CancellationError);
  }));
  rt.advanceBy(seconds(2));
  // Cancelling at 2.0 s wakes the sleep before its timer. The clock does not move, and the timer
  // item must end up cancelled, since hasPendingWork() counts only live work.
  sleeper.cancel();
  EXPECT_TRUE(sleeper.isCancelled());
  rt.runUntilIdle();
  EXPECT_THAT(log, ElementsAre("cut@2.0 cancelled"));
  EXPECT_FALSE(rt.hasPendingWork()) << "the sleep's timer must be cancelled";
}

TEST_F(TaskTest, SleepInAnAlreadyCancelledTaskReturnsAtOnce) {
  auto sleeper = start(asTask([&]() -> Task<void> {
    log.push_back(co_await sleepFor(seconds(10)) ? "full" : "cut");
  }));
  // The cancel comes before the task's first run, so the sleep starts in a task that is already
  // cancelled.
  sleeper.cancel();
  rt.runUntilIdle();
  EXPECT_THAT(log, ElementsAre("cut"));
  EXPECT_FALSE(rt.hasPendingWork());
}

TEST_F(TaskTest, CheckCancellationThrowsOnlyInACancelledTask) {
  EXPECT_FALSE(isCancelled());
  EXPECT_NO_THROW(checkCancellation());
  auto handle = start([]() -> Task<int> {
    checkCancellation();
    co_return 1;
  }());
  // The task has not run yet, so checkCancellation() throws on its first step. The error reaches
  // the awaiter through value().
  handle.cancel();
  bool threw = false;
  start(asTask([&]() -> Task<void> {
    try {
      co_await handle.value();
    } catch (const CancellationError&) {
      threw = true;
    }
  }));
  rt.runUntilIdle();
  EXPECT_TRUE(threw);
}

class RunOnTest : public TaskTest {
 protected:
  std::shared_ptr<SerialQueue> queue = rt.makeSerialQueue("com.example.work");
};

TEST_F(RunOnTest, RunsOnTheQueueAndResumesOnTheTasksExecutor) {
  start(asTask([&]() -> Task<void> {
    std::optional<int> value = co_await runOn(*queue, [&] {
      EXPECT_TRUE(queue->isCurrent());
      return 7;
    });
    EXPECT_TRUE(rt.main().isCurrent());
    log.push_back("got " + std::to_string(value.value_or(-1)));
  }));
  rt.runUntilIdle();
  EXPECT_THAT(log, ElementsAre("got 7"));
}

TEST_F(RunOnTest, SkipsTheFunctionWhenTheTaskIsCancelledBeforeItStarts) {
  TaskHandle<void> handle;
  // The queue is busy with an item that cancels the task before the task's call gets its turn.
  queue->post([&] { handle.cancel(); });
  handle = start(asTask([&]() -> Task<void> {
    std::optional<int> value = co_await runOn(*queue, [&] {
      log.push_back("fn ran");
      return 1;
    });
    const bool ranVoid = co_await runOn(*queue, [&] { log.push_back("void fn ran"); });
    log.push_back(value ? "value" : "none");
    log.push_back(ranVoid ? "ran" : "skipped");
  }));
  rt.runUntilIdle();
  EXPECT_THAT(log, ElementsAre("none", "skipped"));
}

TEST_F(RunOnTest, UncheckedVariantRunsEvenWhenCancelled) {
  auto handle = start(asTask([&]() -> Task<void> {
    // This variant yields a plain value, not an optional, and runs its function even though the
    // task is cancelled.
    const int value = co_await runOnEvenIfCancelled(*queue, [] { return 5; });
    log.push_back(std::to_string(value));
  }));
  handle.cancel();
  rt.runUntilIdle();
  EXPECT_THAT(log, ElementsAre("5"));
}

TEST_F(RunOnTest, ExceptionsThrownOnTheQueueReachTheTask) {
  start(asTask([&]() -> Task<void> {
    try {
      // The function throws on the queue, and the exception is rethrown in the task at the await.
      co_await runOn(*queue, []() -> int { throw std::runtime_error("operationFailed"); });
    } catch (const std::runtime_error& e) {
      log.push_back(e.what());
    }
  }));
  rt.runUntilIdle();
  EXPECT_THAT(log, ElementsAre("operationFailed"));
}

// Counts frames alive, to prove a runtime shut down with tasks suspended leaks none of them.
struct FrameProbe {
  explicit FrameProbe(int& alive) : alive_(alive) { ++alive_; }
  ~FrameProbe() { --alive_; }
  FrameProbe(const FrameProbe&) = delete;
  FrameProbe& operator=(const FrameProbe&) = delete;
  int& alive_;
};

TEST(TaskShutdownTest, RuntimeShutDownDestroysSuspendedTasks) {
  int alive = 0;
  // Declared outside the block so the handle outlives the inner runtime, to check the state it is
  // left in.
  TaskHandle<int> waiting;
  std::shared_ptr<int> unstarted;
  {
    VirtualRuntime inner;
    auto sleeper = spawn(inner.pool(), [](int& count) -> Task<int> {
      FrameProbe probe(count);
      co_await sleepFor(seconds(100));
      co_return 1;
    }(alive));
    waiting = spawn(inner.main(), [](int& count, TaskHandle<int> other) -> Task<int> {
      FrameProbe probe(count);
      co_return co_await other.value();
    }(alive, sleeper));
    auto token = std::make_shared<int>(0);
    spawn(inner.main(), [](std::shared_ptr<int>) -> Task<void> { co_return; }(token));
    // The first token task finishes here. The two probe frames stay suspended, one in a 100 s
    // sleep and one waiting on the other, hence 2.
    inner.advanceBy(seconds(1));
    EXPECT_EQ(alive, 2);
    // This task is spawned but never run before the runtime is destroyed, and its frame holds a
    // copy of token.
    spawn(inner.main(), [](std::shared_ptr<int>) -> Task<void> { co_return; }(token));
    unstarted = token;
  }
  // After the block only unstarted owns the token, so the unstarted frame's copy was destroyed
  // with the runtime.
  EXPECT_EQ(unstarted.use_count(), 1) << "a task that never started is destroyed too";
  EXPECT_EQ(alive, 0);
  // The waiter whose awaited task was abandoned counts as finished.
  EXPECT_TRUE(waiting.isFinished());
}

}  // namespace
}  // namespace lumora::runtime

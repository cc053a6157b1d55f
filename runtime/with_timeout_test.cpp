/*
 * Tests withTimeout on the virtual runtime. A table of cases races an operation that sleeps
 * workSeconds against a limit. Each case checks whether a value came back, how the operation's
 * sleep ended, at what virtual time the result returned, and that no timer is left pending. Other
 * tests cover cancelling the awaiting parent, an operation's exception reaching the caller, and a
 * void operation yielding a bool.
 */
#include "runtime/with_timeout.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "runtime/virtual_runtime.h"

namespace lumora::runtime {
namespace {

// An operation that sleeps `duration` and reports how its sleep ended.
Task<int> work(Duration duration, std::string& ending) {
  // sleepFor yields true when the sleep ran in full and false when cancellation cut it short.
  const bool full = co_await sleepFor(duration);
  ending = full ? "finished" : "cancelled";
  // 7 is returned either way; withTimeout yields it only when the operation won.
  co_return 7;
}

struct TimeoutCase {
  const char* name;
  double workSeconds;
  double limitSeconds;
  bool expectValue;
  const char* expectWorkEnding;
  // Virtual seconds since the runtime started.
  double expectReturnAt;
};

class WithTimeoutTest : public ::testing::TestWithParam<TimeoutCase> {
 protected:
  VirtualRuntime rt;
};

TEST_P(WithTimeoutTest, TheFirstToFinishWinsAndTheLoserIsCancelled) {
  const TimeoutCase& c = GetParam();
  std::string ending;
  // The outer optional tells whether the awaiting task got a result at all. The inner one is
  // withTimeout's own result.
  std::optional<std::optional<int>> result;
  Duration returnedAt{};
  spawn(rt.pool(), asTask([&]() -> Task<void> {
          result = co_await withTimeout(seconds(c.limitSeconds), work(seconds(c.workSeconds), ending));
          returnedAt = rt.now();
        }));
  // 20 s is past every case's limit and operation, so each case should be settled by then.
  rt.advanceBy(seconds(20));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->has_value(), c.expectValue);
  EXPECT_EQ(ending, c.expectWorkEnding);
  EXPECT_EQ(returnedAt, seconds(c.expectReturnAt));
  EXPECT_FALSE(rt.hasPendingWork()) << "the losing sleep's timer must be cancelled";
}

// TooSlow: the timer wins at 10 and the 15-second sleep is cancelled. ZeroLimit: the zero-length
// sleep wins at 0, ahead of the one-second operation.
INSTANTIATE_TEST_SUITE_P(Cases, WithTimeoutTest,
                         ::testing::Values(TimeoutCase{"InTime", 1, 10, true, "finished", 1},
                                           TimeoutCase{"TooSlow", 15, 10, false, "cancelled", 10},
                                           TimeoutCase{"ZeroLimit", 1, 0, false, "cancelled", 0}),
                         [](const auto& param) { return std::string(param.param.name); });

class WithTimeoutParentTest : public ::testing::Test {
 protected:
  VirtualRuntime rt;
};

TEST_F(WithTimeoutParentTest, CancellingTheParentCancelsBothChildren) {
  std::string ending;
  // It starts with a value, so the final check shows that withTimeout still produced an empty
  // result after the cancellation.
  std::optional<int> result = 1;
  auto parent = spawn(rt.main(), asTask([&]() -> Task<void> {
                        result = co_await withTimeout(seconds(10), work(seconds(5), ending));
                      }));
  rt.advanceBy(seconds(2));
  parent.cancel();
  rt.runUntilIdle();
  EXPECT_TRUE(parent.isFinished());
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(ending, "cancelled");
  // Cancellation ends both sleeps at once, without waiting for 5 or 10 seconds.
  EXPECT_EQ(rt.now(), seconds(2));
  EXPECT_FALSE(rt.hasPendingWork());
}

TEST_F(WithTimeoutParentTest, ExceptionOfTheOperationPropagates) {
  std::string caught;
  spawn(rt.main(), asTask([&]() -> Task<void> {
          try {
            co_await withTimeout(seconds(1), []() -> Task<int> {
              // The throw comes before any suspension; the co_return is never reached.
              throw std::runtime_error("content fetch failed");
              co_return 0;
            }());
          } catch (const std::runtime_error& e) {
            caught = e.what();
          }
        }));
  rt.runUntilIdle();
  EXPECT_EQ(caught, "content fetch failed");
}

TEST_F(WithTimeoutParentTest, OperationWithoutValueTellsWhetherItFinishedInTime) {
  std::vector<bool> inTime;
  spawn(rt.main(), asTask([&]() -> Task<void> {
          // The one-second operation fits within 2 s, giving true, but not within 0.5 s, giving
          // false. The second round starts at virtual time 1.
          for (double limit : {2.0, 0.5}) {
            inTime.push_back(co_await withTimeout(seconds(limit), []() -> Task<void> {
              co_await sleepFor(seconds(1));
            }()));
          }
        }));
  rt.advanceBy(seconds(5));
  EXPECT_EQ(inTime, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace lumora::runtime
